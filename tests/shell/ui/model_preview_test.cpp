// The model preview: requests, the loading indicator, the unlit silhouette or texture, replacing and
// releasing models.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "shell/ui/game_utils_ui.h"
#include "shell/ui/show_3d_image.h"
#include "tests/shell/ui/fake_model_source.h"

namespace {

using engine::Color;
using engine::GameObject;

// Drives the preview component through a real engine, with a fake source answering the model
// requests, so that each test decides when, in which order and whether a model arrives. A test
// attaches the component, asks for a model through its path or through ShowModel, then calls
// Finish with the request's number and checks the image, the camera and the model. Requests are
// numbered from 1 in the order they are made. The image starts tinted and half transparent, so a
// restored colour can be told apart from both a hidden image and a plain white one.
class ModelPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine.CreateScene("preview");
        anchor = scene->CreateGameObject("GenPos");
        // The anchor is moved and turned away from the origin, so a model left at the world's zero
        // pose would fail the checks on its local position and rotation.
        anchor->transform()->SetPosition({5, 0, 0});
        anchor->transform()->SetEulerAngles({0, 90, 0});
        camera = scene->CreateGameObject("PreviewCamera")->AddComponent<engine::Camera>();
        host = scene->CreateGameObject("Preview");
        image = host->AddComponent<engine::RawImage>();
        image->color = Color(1, 0.5f, 0.25f, 0.5f);
    }
    // The fields are filled in after AddComponent has returned, so a path given here is requested
    // only once a frame runs. With the empty default a test makes its own requests through
    // ShowModel, which works without a frame in between.
    Show3DImage* AddPreview(const std::string& modelPath = "") {
        auto* p = host->AddComponent<Show3DImage>();
        p->modelPath = modelPath;
        p->genPos = anchor->transform();
        p->rawImage = image;
        p->camera = camera;
        return p;
    }
    void Frame() { engine.Step(1 / 60.0f); }
    static std::string ShaderOf(const std::shared_ptr<engine::Material>& m) { return m->shader()->Name(); }

    // Declared before the source, so it is constructed first and destroyed after it.
    engine::Engine engine;
    FakeModelSource source;
    engine::Scene* scene = nullptr;
    GameObject* anchor = nullptr;
    GameObject* host = nullptr;
    engine::Camera* camera = nullptr;
    engine::RawImage* image = nullptr;
};

TEST_F(ModelPreviewTest, ModelPathShowsInFullColourOnceItArrives) {
    AddPreview("prefab/Duck");
    Frame();
    ASSERT_EQ(source.requests.size(), 1u);
    const auto& req = source.requests.at(1);
    EXPECT_EQ(req.key, "prefab/Duck");  // the key unchanged
    EXPECT_EQ(req.parent.Get(), anchor->transform());
    EXPECT_NEAR(req.position.x, 5, 1e-5f);
    EXPECT_EQ(image->color, Color(1, 0.5f, 0.25f, 0));  // hidden while loading, colour kept
    EXPECT_EQ(image->texture, nullptr);

    // Delivery takes effect inside Finish: the checks below run without another frame.
    GameObject* model = source.Finish(1);
    EXPECT_EQ(image->color, Color(1, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(model->transform()->localPosition(), engine::Vector3(0));
    // The quaternion lists w first, so this is no rotation relative to the anchor.
    EXPECT_EQ(model->transform()->localRotation(), engine::Quaternion(1, 0, 0, 0));
    auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(image->texture);
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->width(), 256);
    EXPECT_EQ(rt->height(), 256);
    EXPECT_EQ(rt->depth(), 4);
    // The camera must draw into the very texture the image shows; an equal-sized second one would
    // leave the picture empty.
    EXPECT_EQ(camera->targetTexture(), rt);
    auto* renderer = model->GetComponent<engine::MeshRenderer>();
    for (const auto& m : renderer->materials()) {
        EXPECT_EQ(ShaderOf(m), "Unlit/Texture");
        EXPECT_TRUE(m->mainTexture());  // keeps its texture
    }
}

TEST_F(ModelPreviewTest, ModelWithABodyStaysAtTheAnchorInsteadOfFalling) {
    engine::PhysicsWorld world;
    // The hook has to be set before Finish, so that the delivered model already carries a collider
    // and a body.
    source.dress = [](GameObject* go) {
        go->AddComponent<engine::BoxCollider>();
        go->AddComponent<engine::Rigidbody>();
    };
    AddPreview()->ShowModel("prefab/Ball", false);
    GameObject* model = source.Finish(1);
    auto* body = model->GetComponent<engine::Rigidbody>();
    EXPECT_TRUE(body->isKinematic());
    // Thirty steps of 1/60 s make 0.5 s, in which a body falling freely at 9.81 would drop about
    // 1.2 units, far beyond the tolerance below.
    for (int i = 0; i < 30; ++i) Frame();  // half a second of gravity
    EXPECT_LT(glm::distance(model->transform()->position(), anchor->transform()->position()), 1e-4f);
    EXPECT_TRUE(body->isKinematic());
}

TEST_F(ModelPreviewTest, SilhouetteThenASecondModelInANewTexture) {
    auto* preview = AddPreview();
    Frame();
    EXPECT_TRUE(source.requests.empty());  // no model path: nothing requested
    GameUtils::Show3DImage(host, "prefab/Cat", true);
    GameObject* cat = source.Finish(source.last());
    // The reference turns null when the object is destroyed, so the later check never has to read
    // through the raw pointer.
    const engine::Ref<GameObject> catRef(cat);
    for (const auto& m : cat->GetComponent<engine::MeshRenderer>()->materials()) {
        EXPECT_EQ(ShaderOf(m), "Unlit/Color");
        EXPECT_EQ(m->color(), Color(0, 0, 0, 1));
    }
    // Holding on to the first texture keeps its address in use, so the inequality below cannot be
    // spoiled by a new texture landing in the same place.
    const auto first = preview->currentTexture();

    preview->ShowModel("prefab/Dog", false);
    // The request is released within ShowModel itself, whereas the old object is checked only
    // after a frame, because destruction can wait for the frame's end.
    EXPECT_TRUE(source.requests.at(1).released);
    Frame();
    EXPECT_EQ(catRef.Get(), nullptr);  // the first model is gone
    source.Finish(source.last());
    EXPECT_NE(preview->currentTexture(), first);
    EXPECT_EQ(image->texture, preview->currentTexture());
    EXPECT_EQ(image->color.a, 0.5f);
}

TEST_F(ModelPreviewTest, RequestsWhileLoadingOrAfterAFailureStillBringTheImageBack) {
    auto* preview = AddPreview();
    preview->ShowModel("prefab/A", false);
    preview->ShowModel("prefab/B", false);  // before A arrived: A is released and never shows
    EXPECT_TRUE(source.requests.at(1).released);
    source.Finish(1, false, /*evenIfReleased=*/true);  // a late delivery of A changes nothing
    EXPECT_EQ(preview->currentTexture(), nullptr);
    EXPECT_EQ(image->color.a, 0);
    source.Finish(2);
    // The second request began while the alpha was already 0. Had that been taken for the original
    // colour, the image would come back at 0 instead of 0.5.
    EXPECT_EQ(image->color, Color(1, 0.5f, 0.25f, 0.5f));

    engine::log::Capture log;
    preview->ShowModel("prefab/Missing", false);
    source.Finish(3, /*fail=*/true);
    EXPECT_EQ(image->color.a, 0);  // a key that cannot be made leaves the image hidden
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "could not be instantiated"));
    preview->ShowModel("prefab/C", false);
    source.Finish(4);
    EXPECT_EQ(image->color, Color(1, 0.5f, 0.25f, 0.5f));
}

TEST_F(ModelPreviewTest, DestroyingReleasesTheModelAndTheTexture) {
    auto* preview = AddPreview();
    preview->ShowModel("prefab/A", false);
    source.Finish(1);
    // Leaves model A delivered and request 2 pending, so the destruction below has both to deal
    // with.
    preview->ShowModel("prefab/B", false);
    // Only the component is destroyed. The camera and the image live on, which is why both must
    // let go of the texture.
    engine.Destroy(preview);
    Frame();
    EXPECT_TRUE(source.requests.at(2).released);
    EXPECT_EQ(camera->targetTexture(), nullptr);
    EXPECT_EQ(image->texture, nullptr);
    source.Finish(2, false, /*evenIfReleased=*/true);  // arrives after destruction: ignored
    EXPECT_EQ(camera->targetTexture(), nullptr);
    EXPECT_EQ(image->texture, nullptr);

    GameUtils::Show3DImage(host, "prefab/A", false);  // no preview left: nothing happens
    GameUtils::Show3DImage(nullptr, "prefab/A", false);
    EXPECT_EQ(source.requests.size(), 2u);
}

}  // namespace
