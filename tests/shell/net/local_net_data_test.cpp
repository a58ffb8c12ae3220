/*
 * Checks a store that answers network calls from text assets held in memory. The fixture puts one
 * store on a scene object; a test fills its data list, lets Init build the lookup table, and then
 * reads by path, through the delayed callback call or as an access key. The data has to be in
 * place before Init runs, by hand or in the first engine step, because the table is built only
 * once.
 */
#include "shell/net/local_net_data.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace {

class LocalNetDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine.CreateScene("boot");
        store = engine::GameObject::Create("Launcher", scene)->AddComponent<LocalNetData>();
    }

    engine::Engine engine;
    engine::Scene* scene = nullptr;
    LocalNetData* store = nullptr;
};

}  // namespace

TEST_F(LocalNetDataTest, AssetNamesAnswerThePathsTheySpellWithUnderscoresForSlashes) {
    store->data = {MakeTextAsset("_game_config", "{\"result\":\"cfg\"}"),
                   MakeTextAsset("_game_message", "first"),
                   MakeTextAsset("_game_message", "second"),  // a later asset of the same name wins
                   MakeTextAsset("ListDevicesInfo", "{}"),
                   MakeTextAsset("_look_ad_video", "never answers a path with \"_\"")};
    EXPECT_EQ(store->Get("/game/config"), LocalNetData::kNotFound) << "nothing before Init";
    store->Init();
    EXPECT_EQ(store->Get("/game/config"), "{\"result\":\"cfg\"}");
    EXPECT_EQ(store->Get("/game/message"), "second");
    EXPECT_EQ(store->Get("ListDevicesInfo"), "{}");
    // Every underscore of a name stands for a slash, so "_look_ad_video" answers "/look/ad/video"
    // and a path that itself holds an underscore finds nothing.
    EXPECT_EQ(store->Get("/look_ad_video"), "{\"error\":404}");
    EXPECT_EQ(store->Get("/look/ad/video"), "never answers a path with \"_\"");

    store->data.push_back(MakeTextAsset("_late", "x"));
    store->Init();
    EXPECT_EQ(store->Get("/late"), LocalNetData::kNotFound) << "the table is built once";
}

TEST_F(LocalNetDataTest, CallCloudFunctionAnswersAfterFiftyMillisecondsOfGameTime) {
    store->data = {MakeTextAsset("_game_config", "cfg")};
    engine.Step(0.02f);  // Start runs Init
    ASSERT_TRUE(store->init);

    std::vector<std::string> answers;
    int fails = 0;
    store->CallCloudFunction(
        "/game/config", {}, [&](const std::string& t) { answers.push_back(t); }, [&](int) { ++fails; });
    // A missing path is not a failure here: its 404 text arrives through the success callback.
    store->CallCloudFunction(
        "/missing", {}, [&](const std::string& t) { answers.push_back(t); }, nullptr);
    store->CallCloudFunction("/game/config", {}, nullptr, [&](int) { ++fails; });  // no callback: nothing
    // Two steps make 0.04 s, still short of the 0.05 s delay; the third makes 0.06 s and both
    // answers arrive, in the order of the calls.
    engine.Step(0.02f);
    engine.Step(0.02f);
    EXPECT_TRUE(answers.empty());
    engine.Step(0.02f);
    EXPECT_EQ(answers, (std::vector<std::string>{"cfg", "{\"error\":404}"}));
    // Another 0.2 s shows that each answer comes once and that the failure callbacks stay silent.
    for (int i = 0; i < 10; ++i) engine.Step(0.02f);
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(fails, 0);
}

TEST_F(LocalNetDataTest, AccessKeyIsTheLastElementOfTheAccessKeyAsset) {
    EXPECT_EQ(LocalNetData::GetAccessKeyEditor(), "");
    struct Case {
        std::string text;
        std::optional<std::string> key;  // nullopt: GetAccessKey throws
    };
    // The last element counts, of an array or of an object, and it must be a string. The escapes
    // in the second case have to come out as UTF-8, the surrogate pair as one character. Broken
    // JSON, an empty list, a number in last place and a bare string all throw.
    const std::vector<Case> cases = {
        {"[\"old_1\", \"abc_123456\"]", "abc_123456"},
        {" {\"a\": \"k_1\", \"b\": \"k_\\u00e9\\ud83d\\ude00\"} ", "k_é😀"},
        {"[{\"nested\": [1, 2.5e3, null]}, true, \"last_7\"]", "last_7"},
        {"[]", std::nullopt},
        {"[\"a\", 5]", std::nullopt},
        {"not json", std::nullopt},
        {"[\"a\",]", std::nullopt},
        {"[\"a\"] trailing", std::nullopt},
        {"\"just_a_string\"", std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case needs a store of its own, since a table once built ignores later data.
        auto& go = *engine::GameObject::Create("store", scene);
        auto* s = go.AddComponent<LocalNetData>();
        s->data = {MakeTextAsset("AccessKey", c.text)};
        s->Init();
        if (c.key)
            EXPECT_EQ(s->GetAccessKey(), *c.key);
        else
            EXPECT_THROW(s->GetAccessKey(), std::invalid_argument);
    }
    // A store without the asset gives an empty key, while a malformed asset throws.
    store->Init();
    EXPECT_EQ(store->GetAccessKey(), "") << "no AccessKey asset";
}
