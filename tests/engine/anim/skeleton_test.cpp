// 2D skeletons: the tracks' completion events (once, at every loop's end, replaced entries, listeners that
// set animations), the pose the timelines give, the frame driving a skeleton component, and skeleton files
// that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/skeleton_state.h"
#include "engine/anim/world_skeleton.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tools/figure/generated.h"

namespace engine {
namespace {

std::vector<std::uint8_t> Text(const std::string& s) {
    // The bytes end with the last character; no terminating zero is passed on.
    return {s.begin(), s.end()};
}

// An arm: "shoulder" at the origin, "hand" 10 units along it; "swing" turns the shoulder 90 degrees and
// back over 1 s, moves the hand out by 2 and shows the fist half way; "once" lasts 0.5 s.
const char* kArm = R"({
  "texture": "textures/arm",
  "regions": { "skin": [0, 0, 4, 4] },
  "bones": [ { "name": "hand", "parent": "shoulder", "x": 10 }, { "name": "shoulder" } ],
  "slots": [ { "name": "hand", "bone": "hand", "attachment": "open" } ],
  "attachments": { "hand": { "open": { "region": "skin", "width": 2, "height": 2 },
                             "fist": { "region": "skin", "width": 1, "height": 1 } } },
  "animations": {
    "swing": { "duration": 1,
               "bones": { "shoulder": { "rotate": [[0, 0], [0.5, 90], [1, 0]] },
                          "hand": { "translate": [[0, 0, 0], [0.5, 2, 0], [1, 0, 0]] } },
               "slots": { "hand": { "attachment": [[0, "open"], [0.5, "fist"]] } } },
    "once": { "duration": 0.5 }
  }
})";

std::shared_ptr<SkeletonData> Arm() {
    return ReadSkeletonFile(Text(kArm), "skeletons/arm.json", "arm");
}

TEST(SkeletonTracks, CompletionFiresAtEveryLoopsEndOrOnceAndNotForAReplacedEntry) {
    AnimationState state(Arm());
    int loops = 0, once = 0;
    auto looping = state.SetAnimation(0, "swing", true);
    ASSERT_TRUE(looping);
    looping->OnComplete([&] { ++loops; });
    state.SetAnimation(1, "once", false)->OnComplete([&] { ++once; });
    std::vector<int> seen;
    // Twelve steps of 0.25 s make 3 s, so the one-second loop ends on steps 4, 8 and 12, and seen
    // holds the count after each step. A quarter is exact in binary, so the ends fall right on the
    // steps. "once" ends on step 2 and must stay at one event for the ten steps that follow.
    for (int i = 0; i < 12; ++i) {
        state.Update(0.25f);
        seen.push_back(loops);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(once, 1);
    state.Update(2.0f);  // two loops in one step: two events
    EXPECT_EQ(loops, 5);

    // Setting an animation replaces the entry: the old one's listeners hear nothing more.
    auto next = state.SetAnimation(0, "swing", true);
    // The test still holds the old entry, so it can be asked about its state after the track has
    // let it go.
    EXPECT_TRUE(looping->replaced());
    state.Update(1.0f);
    EXPECT_EQ(loops, 5);
    EXPECT_EQ(state.GetCurrent(0), next);

    // A listener may set the next animation on its own track.
    int chained = 0;
    // The inner call runs from within Update, while the entry whose listener is running is being
    // replaced. Both lambdas capture locals by reference, so the state must not be updated after
    // those locals are gone.
    state.SetAnimation(0, "once", false)->OnComplete([&] {
        state.SetAnimation(0, "swing", true)->OnComplete([&] { ++chained; });
    });
    // This step ends "once" exactly and leaves no time over for "swing"; the full second after it
    // then completes one loop.
    state.Update(0.5f);
    EXPECT_EQ(state.GetCurrent(0)->animationName(), "swing");
    state.Update(1.0f);
    EXPECT_EQ(chained, 1);
}

TEST(SkeletonTracks, UnknownAnimationsAndTracksPlayNothingAndAreLoggedOnce) {
    AnimationState state(Arm());
    log::Capture log;
    EXPECT_FALSE(state.SetAnimation(0, "dance", true));
    EXPECT_FALSE(state.SetAnimation(0, "dance", true));
    // Valid tracks run from 0 to kMaxSkeletonTracks - 1, so this is the first index past the end.
    // The message expected below ties that constant to 16.
    EXPECT_FALSE(state.SetAnimation(kMaxSkeletonTracks, "swing", true));
    EXPECT_EQ(log.Count("no animation named \"dance\""), 1u);
    EXPECT_EQ(log.Count("no track 16"), 1u);
}

TEST(SkeletonPose, TimelinesTurnMoveAndSwitchFromTheSetupPose) {
    auto data = Arm();
    ASSERT_EQ(data->bones[0].name, "shoulder");  // parents first, whatever the file's order
    AnimationState state(data);
    SkeletonPose pose(*data);
    state.SetAnimation(0, "swing", true);
    // Update only moves the track's time; the pose changes when Apply is called, so the two go in
    // this order before anything is read from it.
    state.Update(0.25f);
    state.Apply(pose);
    // 45 degrees at the shoulder; the hand 11 units out along it.
    const auto& hand = pose.bones[1];
    // A quarter second is half way to the keys at 0.5: the turn is 45 of 90 degrees, and the
    // hand's move is 1 of 2 on top of its setup distance of 10. Both coordinates come to about
    // 7.78.
    EXPECT_NEAR(hand.worldX, 11 * std::cos(glm::radians(45.0f)), 1e-4);
    EXPECT_NEAR(hand.worldY, 11 * std::sin(glm::radians(45.0f)), 1e-4);
    // The value is an index among the slot's attachments, 0 for "open" and 1 for "fist".
    // Attachment keys switch at their time instead of blending, so "open" holds until 0.5 s.
    EXPECT_EQ(pose.attachments[0], 0);
    state.Update(0.25f);
    state.Apply(pose);
    EXPECT_NEAR(pose.bones[1].worldX, 0, 1e-4);
    // At 90 degrees the arm points along +y, 10 + 2 units long. Timelines count from the setup
    // pose and not from the last Apply, otherwise the earlier 1 unit would still be in and give
    // 13.
    EXPECT_NEAR(pose.bones[1].worldY, 12, 1e-4);
    EXPECT_EQ(pose.attachments[0], 1);  // the fist from half way
    Vector2 corners[4];
    ASSERT_TRUE(pose.Corners(0, corners));
    // The fist is 1 by 1 about the hand at (0, 12). Its corner (-0.5, -0.5) turned by 90 degrees
    // becomes (0.5, -0.5), which lands on (0.5, 11.5). The larger "open" would give (1, 11), so
    // this also shows which attachment was used.
    EXPECT_NEAR(glm::distance(corners[0], Vector2(0.5f, 11.5f)), 0, 1e-4);  // turned with the shoulder
}

TEST(SkeletonComponents, TheFrameDrivesAWorldSkeletonByScaledTime) {
    Engine engine;
    // Nothing below calls this object; the skeletons are moved by engine.Step alone.
    AnimationSystem animation;
    auto* flag = GameObject::Create("Flag")->AddComponent<WorldSkeleton>();
    flag->SetSkeleton(ReadSkeletonFile(Text(demo::FlagSkeleton()), "flag.json", "flag"));
    flag->player().startAnimation = "wave";
    int loops = 0;
    // A step of no length starts the animation named above without moving its time. It has to come
    // before the listener is added, since the entry on track 0 must exist first.
    engine.Step(0);
    ASSERT_TRUE(flag->state()->GetCurrent(0));
    flag->state()->GetCurrent(0)->OnComplete([&] {
        ++loops;
        if (loops == 3) Engine::Current()->DestroyImmediate(flag->gameObject());  // safe from a listener
    });
    // After the third loop the object is gone, so flag must not be touched from here on, and the
    // steps that are left must raise no further events.
    for (int i = 0; i < 8; ++i) engine.Step(0.5f);
    EXPECT_EQ(loops, 3);
    // With the scale at 0 a whole second of frame time reaches the skeleton as none, so its track
    // time stays exactly 0.
    engine.time().timeScale = 0;
    auto* other = GameObject::Create("Other")->AddComponent<WorldSkeleton>();
    other->SetSkeleton(ReadSkeletonFile(Text(demo::FlagSkeleton()), "flag.json", "flag"));
    other->state()->SetAnimation(0, "wave", true);
    engine.Step(1);
    EXPECT_EQ(other->state()->GetCurrent(0)->trackTime(), 0);
}

TEST(SkeletonFile, RefusesLoopsAndNamesThatAreNotThere) {
    // Each entry pairs a small file with the part of the message that names its fault. Key times
    // must lie within the duration and grow strictly: 2 in a clip of 1 s is refused, and so is a
    // second key at 0.5. The parent loops cover both a ring of two bones and a bone that is its
    // own parent.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"texture": "t", "bones": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})",
         "bone \"a\": its parents lead back to it"},
        {R"({"texture": "t", "bones": [{"name": "a", "parent": "a"}]})",
         "bone \"a\": its parents lead back to it"},
        {R"({"texture": "t", "bones": [{"name": "a", "parent": "z"}]})",
         "bone \"a\": parent \"z\" is not a bone"},
        {R"({"texture": "t", "bones": [{"name": "a"}, {"name": "a"}]})", "bone \"a\" is named twice"},
        {R"({"texture": "t", "bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "q"}]})",
         "slot \"s\": bone \"q\" is not a bone"},
        {R"({"texture": "t", "bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "attachments": {"s": {"x": {"region": "r"}}}})",
         "attachment \"x\": region \"r\" is not a region"},
        {R"({"texture": "t", "bones": [{"name": "a"}],
             "animations": {"m": {"duration": 1, "bones": {"q": {}}}}})",
         "animation \"m\": bone \"q\" is not a bone"},
        {R"({"texture": "t", "bones": [{"name": "a"}],
             "animations": {"m": {"duration": 1, "bones": {"a": {"rotate": [[0, 0], [2, 5]]}}}}})",
         "key 1: its time is outside the animation's duration"},
        {R"({"texture": "t", "bones": [{"name": "a"}],
             "animations": {"m": {"duration": 1, "bones": {"a": {"rotate": [[0.5, 0], [0.5, 5]]}}}}})",
         "key 1: its time is not after the key before it"},
        {R"({"texture": "t", "bones": [{"name": "a"}], "animations": {"m": {"bones": {}}}})",
         "\"duration\" is missing"},
        {R"({"bones": [{"name": "a"}]})", "\"texture\" is missing"},
    };
    // The whole JSON goes into the trace, since the cases have no names to tell them apart.
    for (auto [json, reason] : cases) {
        SCOPED_TRACE(json);
        try {
            ReadSkeletonFile(Text(json), "skeletons/s.json", "s");
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            // The message must begin with the path, while the reason may stand anywhere after it.
            EXPECT_EQ(std::string(e.what()).rfind("skeletons/s.json: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace engine
