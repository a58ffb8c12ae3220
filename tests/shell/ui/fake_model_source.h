// A model source whose requests finish when the test says so. Each model is a cube with a lit,
// textured material (red and yellow checks), so the preview's shader switch shows in its pixels.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"
#include "shell/ui/model_source.h"

class FakeModelSource : public ModelSource {
public:
    struct Request {
        std::string key;
        engine::Vector3 position;
        engine::Quaternion rotation;
        engine::Ref<engine::Transform> parent;
        Completion done;
        bool released = false;
        engine::Ref<engine::GameObject> instance;
    };

    FakeModelSource() { SetCurrent(this); }
    ~FakeModelSource() override { SetCurrent(nullptr); }

    std::uint64_t InstantiateAsync(const std::string& key, const engine::Vector3& position,
                                   const engine::Quaternion& rotation, engine::Transform* parent,
                                   Completion done) override {
        const std::uint64_t id = next++;
        requests[id] = {key, position, rotation, parent, std::move(done), false, nullptr};
        return id;
    }
    void ReleaseInstance(std::uint64_t id) override {
        auto& r = requests.at(id);
        r.released = true;
        if (auto* go = r.instance.Get()) engine::Engine::Current()->Destroy(go);
    }

    // Makes the instance (or fails with null) and calls the completion, as the catalog would in its poll.
    // `evenIfReleased` imitates a source that delivers late anyway.
    engine::GameObject* Finish(std::uint64_t id, bool fail = false, bool evenIfReleased = false) {
        auto& r = requests.at(id);
        if (r.released && !evenIfReleased) return nullptr;
        engine::GameObject* go = fail ? nullptr : MakeCube(r);
        r.instance = go;
        r.done(go);
        return go;
    }
    std::uint64_t last() const { return next - 1; }

    static std::shared_ptr<engine::Texture2D> Checks() {
        auto t = std::make_shared<engine::Texture2D>(2, 2);
        t->filterMode = engine::FilterMode::Point;
        for (int i = 0; i < 4; ++i)
            t->SetPixel(i % 2, i / 2,
                        (i % 2) == (i / 2) ? engine::Color(1, 0, 0, 1) : engine::Color(1, 1, 0, 1));
        return t;
    }

    std::map<std::uint64_t, Request> requests;
    int layer = 0;
    std::function<void(engine::GameObject*)> dress;  // adds to each cube before it is delivered

private:
    engine::GameObject* MakeCube(const Request& r) {
        engine::GameObject* go = engine::GameObject::Create(r.key);
        go->SetLayer(layer);
        go->transform()->SetPosition(r.position +
                                     engine::Vector3(3, 3, 3));  // off the anchor, to be put right
        go->transform()->SetRotation(r.rotation);
        go->transform()->SetParent(r.parent.Get(), true);
        go->transform()->SetLocalEulerAngles({10, 20, 30});
        go->AddComponent<engine::MeshFilter>()->sharedMesh =
            engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        auto lit = std::make_shared<engine::Material>("Standard");
        lit->SetMainTexture(Checks());
        renderer->SetSharedMaterials({lit, lit});  // two slots sharing one material
        if (dress) dress(go);
        return go;
    }
    std::uint64_t next = 1;
};
