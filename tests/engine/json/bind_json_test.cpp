// The scripts' JSON module: what decodes, what encodes back, and what is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/json/bind/bind_json.h"
#include "engine/lua/env.h"
#include "engine/lua/stack.h"
#include "tests/support/temp_dir.h"

namespace {

class JsonTest : public ::testing::Test {
protected:
    // The module has to be registered before require can find it. The result is kept in the global
    // json, which the Lua snippets of all tests use.
    JsonTest() {
        env->AddBuiltin("rapidjson", &engine::lua::OpenRapidJson);
        Run("json = require 'rapidjson'");
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(L), 0) << "the module left the Lua stack unbalanced"; }
    void Run(const std::string& code) { env->DoString(code, "test"); }
    // Pushes `s` as a Lua string global, so test texts need no Lua escaping.
    void SetText(const std::string& s) {
        // The length is passed explicitly, so texts with embedded NULs reach Lua whole.
        lua_pushlstring(L, s.data(), s.size());
        lua_setglobal(L, "text");
    }

    std::unique_ptr<engine::lua::Env> env = std::make_unique<engine::lua::Env>();
    // Declared after env because its initializer calls env->state().
    lua_State* L = env->state();
};

TEST_F(JsonTest, ValidTextsDecodeAndEncodeBack) {
    // Pairs of input and expected re-encoding; an empty second string skips the comparison. The
    // two 19-digit numbers are the limits of a signed 64-bit integer. The upper one would come
    // back as 9223372036854775808 if it passed through a double.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"a":1})", R"({"a":1})"},
        {R"( [1, 2.5, "x", true, false, null] )", R"([1,2.5,"x",true,false,null])"},
        {"{}", "{}"},
        {"[]", "[]"},
        {R"({"list":[],"map":{}})", ""},  // order of keys is not fixed; checked below
        {"12345678901234", "12345678901234"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"2.0", "2.0"},
        {"1e300", "1e300"},
        {R"("\u00e9\n\"")", "\"\xC3\xA9\\n\\\"\""},
        {"[[[[]]]]", "[[[[]]]]"},
    };
    for (const auto& [input, expected] : cases) {
        SetText(input);
        Run("local v, err = json.decode(text); assert(err == nil, err); out = json.encode(v)");
        if (!expected.empty()) {
            EXPECT_EQ(env->GetGlobal<std::string>("out"), expected) << input;
        }
    }
    SetText(R"({"list":[],"map":{}})");
    // A plain empty Lua table encodes as {}, so a decoded [] must carry a mark of its own to come
    // back as [].
    Run(R"(local v = json.decode(text)
           assert(json.encode(v.list) == "[]" and json.encode(v.map) == "{}", "empty containers keep their kind"))");
}

TEST_F(JsonTest, MalformedTextGivesNilAndAMessage) {
    const std::vector<std::string> cases = {
        R"({"a":1,})",    "[1, 2",     "{'a': 1}", "tru",    "",         "   ",
        "[1] x",          "{\"a\" 1}", "01",       "[1,,2]", "\"\xff\"", "{\"a\":[1,2,{\"b\":}]}",
        "\"unterminated", "nul",
    };
    for (const auto& input : cases) {
        SetText(input);
        // Bad text is an ordinary result, not a Lua error: decode returns nil and a non-empty
        // message, and no pcall is needed here.
        Run("local v, err = json.decode(text); ok = v == nil and type(err) == 'string' and #err > 0");
        EXPECT_TRUE(env->GetGlobal<bool>("ok")) << "input: " << input;
    }
}

// The whole Lua string is the text, and a lone surrogate is refused whichever way it would cross.
TEST_F(JsonTest, EveryByteCountsAndLoneSurrogatesAreRefusedBothWays) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after a NUL. "[1]\0garbage"s is 11 bytes long, while a reader
    // that stops at the NUL would see the valid text [1] and accept it.
    const struct {
        std::string text;
        bool decodes;
    } cases[] = {
        {"[1]\0garbage"s, false},    {"123\0"s, false}, {"\0"s, false},
        {R"(["a\u0000b"])", true},    // an escaped NUL is part of the string
        {R"("\udc00")", false},       // a lone low half
        {R"("\ud83d")", false},       // a lone high half
        {R"({"\ude00": 1})", false},  // in a key too
        {R"("\ud83d\ude00")", true},  // a pair is one character
        {"\"\xED\xA0\x80\"", false},  // a surrogate written as raw bytes
    };
    for (const auto& c : cases) {
        SetText(c.text);
        Run("local v, err = json.decode(text); decoded = v ~= nil; message = err or ''");
        EXPECT_EQ(env->GetGlobal<bool>("decoded"), c.decodes) << c.text;
        if (!c.decodes) {
            EXPECT_NE(env->GetGlobal<std::string>("message"), "") << c.text;
        }
    }
    SetText("[1]\0garbage"s);
    // The offset counts from zero: the three bytes of [1] take 0 to 2, which puts the NUL at 3.
    Run("local _, err = json.decode(text); assert(err:find('NUL') and err:find('offset 3'), err)");
    // What decode refuses, encode refuses too: the same lone halves as raw bytes, in values and keys.
    Run(R"lua(
        assert(not pcall(json.encode, "\xED\xB0\x80"))
        assert(not pcall(json.encode, {["\xED\xA0\xBD"] = 1}))
        assert(json.encode("\xF0\x9F\x98\x80") == '"\xF0\x9F\x98\x80"')
    )lua");
}

TEST_F(JsonTest, NestingBeyondTheLimitIsAnErrorNotAStackOverflow) {
    // Exactly this many nested arrays must still decode. The 100000 levels below lie beyond the
    // limit and must give an error message.
    const int limit = engine::lua::kJsonMaxDepth;
    SetText(std::string(limit, '[') + std::string(limit, ']'));
    Run("assert(json.decode(text) ~= nil)");
    SetText(std::string(100000, '[') + std::string(100000, ']'));
    Run("local v, err = json.decode(text); assert(v == nil and err:find('nesting'), err)");
    // A table that contains itself has no deepest level, so the depth limit is what ends the
    // encoding. Encode raises its error, unlike decode, hence the pcall.
    Run("local t = {}; t.self = t; local ok, err = pcall(json.encode, t); assert(not ok and "
        "err:find('nesting'), err)");
}

TEST_F(JsonTest, NumbersKeepIntegerness) {
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // one would give 9007199254740992. NaN and infinity have no JSON form, so encode raises an
    // error for both.
    Run(R"lua(
        assert(math.type(json.decode("3")) == "integer")
        assert(math.type(json.decode("3.0")) == "float")
        assert(json.encode(3) == "3" and json.encode(3.0) == "3.0")
        local big = json.decode("[9007199254740993]")[1]
        assert(math.type(big) == "integer" and big == 9007199254740993, "no detour through doubles")
        local t = json.decode(json.encode({n = 7, f = 0.5, list = {1, 2, 3}}))
        assert(math.type(t.n) == "integer" and t.f == 0.5 and math.type(t.list[3]) == "integer")
        assert(not pcall(json.encode, 0/0) and not pcall(json.encode, math.huge))
    )lua");
}

TEST_F(JsonTest, NullMarkersAndOptions) {
    // JSON null decodes to the marker json.null because a nil value would remove the key from its
    // Lua table. Tables with holes, such as keys 1 and 3, become objects with string keys. Lua
    // does not define the order in which a table's keys are visited, so the checks on exact text
    // with several named keys pass sort_keys.
    Run(R"lua(
        assert(json.decode("null") == json.null)
        assert(json.decode('{"a":null}').a == json.null)
        assert(json.encode({a = json.null}) == '{"a":null}')
        assert(json.encode({}) == "{}" and json.encode(json.array({})) == "[]" and json.encode(json.object()) == "{}")
        assert(json.encode(json.object({1, 2})) == '{"1":1,"2":2}')
        assert(json.encode({[1] = "a", [3] = "c"}, {sort_keys = true}) == '{"1":"a","3":"c"}', "holes make an object")
        assert(json.encode({b = 1, a = 2, c = {z = 1, y = 2}}, {sort_keys = true}) == '{"a":2,"b":1,"c":{"y":2,"z":1}}')
        local pretty = json.encode({a = {1}}, {pretty = true})
        assert(pretty:find("\n") and pretty:find('  "a"'), pretty)
        assert(not pcall(json.encode, {f = print}))
        assert(not pcall(json.encode, {[true] = 1}))
        assert(not pcall(json.encode, "\xff"))
    )lua");
}

TEST_F(JsonTest, LoadAndDumpRoundTripThroughAFile) {
    testing_support::TempDir dir("json");
    const auto path = dir / "dump.json";
    // The path goes in through the global text, so that backslashes or quotes in it need no Lua
    // escaping.
    SetText(path.string());
    // File failures follow decode's convention, not encode's: load and dump return nil and a
    // message. A successful dump returns true.
    Run(R"lua(
        assert(json.dump({name = "vok", list = {1, 2.5}}, text) == true)
        local v = json.load(text)
        assert(v.name == "vok" and v.list[2] == 2.5)
        local none, err = json.load(text .. ".missing")
        assert(none == nil and err:find("cannot read"))
        local bad, why = json.dump({}, "/nonexistent-dir/x.json")
        assert(bad == nil and why:find("cannot write"))
    )lua");
}

}  // namespace
