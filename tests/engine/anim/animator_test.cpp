// Animators in the engine's frame: states play their clips, triggers and any-state transitions, clip-end
// transitions, cross-fades, names the controller does not know, and controller files that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {
namespace {

constexpr float kStep = 0.25f;

std::shared_ptr<AnimationClip> Move(const char* name, const char* path, ClipProperty p, Vector4 from,
                                    Vector4 to, float length) {
    auto clip = std::make_shared<AnimationClip>(name);
    clip->length = length;
    clip->curves.push_back({path, p, Interpolation::Linear, {0, length}, {from, to}});
    return clip;
}

std::vector<std::uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// A rig with a child "Arm"; clip "up" lifts it, "side" moves it right (both 1 s), "grow" scales it in 0.5 s.
struct AnimatorTest : ::testing::Test {
    Engine engine;
    AnimationSystem animation;
    GameObject* rig = GameObject::Create("Rig");
    Transform* arm = GameObject::Create("Arm")->transform();
    Animator* animator = nullptr;
    std::vector<std::shared_ptr<AnimationClip>> clips = {
        Move("up", "Arm", ClipProperty::Position, {0, 0, 0, 0}, {0, 1, 0, 0}, 1),
        Move("side", "Arm", ClipProperty::Position, {0, 0, 0, 0}, {1, 0, 0, 0}, 1),
        Move("grow", "Arm", ClipProperty::Scale, {1, 1, 1, 0}, {2, 2, 2, 0}, 0.5f),
    };

    void SetUp() override {
        arm->SetParent(rig->transform(), false);
        animator = rig->AddComponent<Animator>();
    }
    void Use(const std::string& json) {
        auto file = ReadControllerFile(Text(json), "controllers/test.json", "test");
        ResolveClips(*file.controller, clips, "controllers/test.json");
        animator->SetController(file.controller);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kStep);
    }
};

const char* kController = R"({
  "defaultState": "up", "crossFade": 0,
  "states": [ { "name": "up", "clip": "up" }, { "name": "side", "clip": "side" },
              { "name": "grow", "clip": "grow", "loop": false } ],
  "transitions": [ { "from": "up", "trigger": "go", "to": "side" },
                   { "from": "*", "trigger": "boom", "to": "grow" },
                   { "from": "grow", "onEnd": true, "to": "up" } ] })";

TEST_F(AnimatorTest, StatesPlayTheirClipsAndTriggersMoveBetweenThem) {
    Use(kController);
    Steps(2);
    EXPECT_EQ(animator->currentState(), "up");
    EXPECT_EQ(arm->localPosition(), Vector3(0, 0.5f, 0));
    Steps(3);  // looping: 1.25 s is a quarter into the second loop
    EXPECT_EQ(arm->localPosition(), Vector3(0, 0.25f, 0));

    animator->SetTrigger("go");
    Steps(1);
    EXPECT_EQ(animator->currentState(), "side");
    EXPECT_EQ(arm->localPosition(), Vector3(0, 0, 0));  // the new state from its start
    Steps(2);
    EXPECT_EQ(arm->localPosition(), Vector3(0.5f, 0, 0));

    // A trigger no transition of the state uses stays set until one does.
    animator->SetTrigger("go");
    Steps(1);
    EXPECT_EQ(animator->currentState(), "side");
    animator->Play("up");
    Steps(1);
    EXPECT_EQ(animator->currentState(), "side");

    // Scaled time: a time scale of 0 holds the animator.
    engine.time().timeScale = 0;
    const Vector3 held = arm->localPosition();
    Steps(3);
    EXPECT_EQ(arm->localPosition(), held);
}

TEST_F(AnimatorTest, AnyStateAndClipEndTransitions) {
    Use(kController);
    animator->Play("side");
    Steps(1);
    animator->SetTrigger("boom");  // from any state
    Steps(1);
    EXPECT_EQ(animator->currentState(), "grow");
    Steps(1);
    EXPECT_EQ(arm->localScale(), Vector3(1.5f, 1.5f, 1.5f));
    animator->SetTrigger("boom");  // an any-state transition restarts the state it leads to
    Steps(1);
    EXPECT_EQ(animator->currentState(), "grow");
    EXPECT_EQ(arm->localScale(), Vector3(1, 1, 1));
    Steps(1);
    EXPECT_EQ(animator->currentState(), "grow");
    Steps(1);  // 0.5 s: the clip ends and the state leaves for "up"
    EXPECT_EQ(animator->currentState(), "up");
    Steps(1);
    EXPECT_EQ(arm->localPosition(), Vector3(0, 0.25f, 0));
    // Channels the current clip does not animate are back at their rest values.
    EXPECT_EQ(arm->localScale(), Vector3(1, 1, 1));
}

TEST_F(AnimatorTest, ATransitionCrossFadesThePoses) {
    Use(R"({ "crossFade": 0.5,
             "states": [ { "name": "up", "clip": "up" }, { "name": "side", "clip": "side" } ],
             "transitions": [ { "from": "up", "trigger": "go", "to": "side" } ] })");
    Steps(2);
    animator->SetTrigger("go");
    Steps(1);  // up at 0.75 s, side at 0, no weight on side yet
    EXPECT_TRUE(animator->isInTransition());
    Steps(1);  // up at 1.0 (its loop's start), side at 0.25, half way
    EXPECT_NEAR(glm::distance(arm->localPosition(), Vector3(0.125f, 0, 0)), 0, 1e-5);
    Steps(1);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_EQ(arm->localPosition(), Vector3(0.5f, 0, 0));
}

TEST_F(AnimatorTest, UnknownNamesDoNothingAndAreLoggedOnce) {
    clips.push_back(Move("lost", "Leg", ClipProperty::Position, {0, 0, 0, 0}, {1, 1, 1, 0}, 1));
    Use(R"({ "states": [ { "name": "up", "clip": "up" }, { "name": "lost", "clip": "lost" } ],
             "transitions": [ { "from": "*", "trigger": "go", "to": "lost" } ] })");
    log::Capture log;
    Steps(1);
    for (int i = 0; i < 2; ++i) {
        animator->SetTrigger("jump");
        animator->Play("fly");
    }
    Steps(1);
    EXPECT_EQ(animator->currentState(), "up");
    EXPECT_EQ(log.Count("no trigger named \"jump\""), 1u);
    EXPECT_EQ(log.Count("no state named \"fly\""), 1u);
    EXPECT_EQ(log.Count("\"Leg\", which is not under this object"), 1u);
    animator->SetTrigger("go");
    Steps(2);
    EXPECT_EQ(animator->currentState(), "lost");  // its clip animates nothing here, and that is all
}

TEST(AnimatorControllerFile, RefusesControllersThatNameWhatIsNotThere) {
    // Hostile files are refused before anything reads them: too deep, or not UTF-8.
    const std::string deep = "{ \"states\": " + std::string(600, '[') + std::string(600, ']') + " }";
    const std::pair<const char*, const char*> cases[] = {
        {R"({ "states": [] })", "at least one state"},
        {R"({ "states": [ { "name": "a", "clip": "up" } ], "defaultState": "b" })",
         "\"defaultState\" names a state \"b\""},
        {R"({ "states": [ { "name": "a", "clip": "up" }, { "name": "a", "clip": "up" } ] })",
         "state \"a\" is named twice"},
        {R"({ "states": [ { "name": "a", "clip": "up" } ],
              "transitions": [ { "from": "a", "to": "b", "trigger": "t" } ] })",
         "\"to\" names a state \"b\" that does not exist"},
        {R"({ "states": [ { "name": "a", "clip": "up" } ], "transitions": [ { "from": "a", "to": "a" } ] })",
         "either a \"trigger\" or \"onEnd\""},
        {R"({ "states": [ { "name": "a", "clip": "up" } ],
              "transitions": [ { "from": "*", "to": "a", "onEnd": true } ] })",
         "\"onEnd\" needs a \"from\" state"},
        {R"({ "states": [ { "name": "a", "clip": "up", "speed": -1 } ] })", "\"speed\" must not be negative"},
        {R"({ "states": [ { "name": "a", "clip": "jump" } ] })", "state \"a\": no clip named \"jump\""},
        {R"({ "states": )", "not JSON at line 1, column 13"},
        {"{\n  \"states\": [ { \"name\": \"a\", \"clip\": \"up\", } ] }", "not JSON at line 2, column 44"},
        {deep.c_str(), "nesting deeper than 512 levels"},
        {"{ \"states\": [ { \"name\": \"\xff\", \"clip\": \"up\" } ] }", "not JSON"},
    };
    const std::vector<std::shared_ptr<AnimationClip>> clips = {
        Move("up", "", ClipProperty::Position, {0, 0, 0, 0}, {0, 1, 0, 0}, 1)};
    for (auto [json, reason] : cases) {
        SCOPED_TRACE(json);
        try {
            auto file = ReadControllerFile(Text(json), "controllers/c.json", "c");
            ResolveClips(*file.controller, clips, "controllers/c.json");
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("controllers/c.json: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace engine
