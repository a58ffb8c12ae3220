#include "engine/json/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::json::ParseError;
using engine::json::Type;
using engine::json::TypeError;
using engine::json::Value;

TEST(Json, KeepsMemberOrderAndKindsAndWritesCompactly) {
    const std::string text =
        R"( { "z": 1, "a": -9223372036854775808, "big": 18446744073709551615, "f": 0.1,
              "s": "gr\u00fc\ud83d\ude00", "t": true, "n": null, "arr": [1, [], {}] } )";
    Value v = Value::Parse(text);
    ASSERT_TRUE(v.IsObject());
    std::string order;
    for (auto& [k, m] : v.members()) order += k + ",";
    EXPECT_EQ(order, "z,a,big,f,s,t,n,arr,");
    EXPECT_EQ(v.Find("a")->AsInt64(), INT64_MIN);
    EXPECT_EQ(v.Find("big")->type(), Type::Uint);
    EXPECT_EQ(v.Find("s")->AsString(), "gr\xC3\xBC\xF0\x9F\x98\x80");
    EXPECT_EQ(v.Find("missing"), nullptr);
    EXPECT_EQ(v.Write(),
              "{\"z\":1,\"a\":-9223372036854775808,\"big\":18446744073709551615,\"f\":0.1,"
              "\"s\":\"gr\xC3\xBC\xF0\x9F\x98\x80\",\"t\":true,\"n\":null,\"arr\":[1,[],{}]}");
}

TEST(Json, RefusesBrokenTextTrailingGarbageAndHostileNesting) {
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{} x", "nul", "\"\xFF\""})
        EXPECT_THROW(Value::Parse(bad), ParseError) << bad;
    EXPECT_NO_THROW(Value::Parse(std::string(500, '[') + std::string(500, ']')));
    EXPECT_THROW(Value::Parse(std::string(100000, '[')), ParseError);
}

TEST(Json, ReadingTheWrongKindThrows) {
    Value v = Value::Parse(R"({"n": 3000000000, "s": "x"})");
    EXPECT_FALSE(v.Find("n")->ToInt32().has_value()) << "out of 32-bit range";
    EXPECT_EQ(Value(-5).ToInt32(), -5);
    EXPECT_FALSE(Value(5.0).ToInt32().has_value()) << "a fractional number is not an integer";
    EXPECT_THROW(v.Find("s")->AsInt64(), TypeError);
    EXPECT_THROW(v.elements(), TypeError);
    EXPECT_THROW(Value(1.0 / 0.0).Write(), TypeError);
}

TEST(Json, NumberTextIsTheShortestRoundTrip) {
    EXPECT_EQ(engine::json::NumberText(0.1), "0.1");
    EXPECT_EQ(engine::json::NumberText(100.0), "100");
    EXPECT_EQ(engine::json::NumberText(-1.5), "-1.5");
    EXPECT_EQ(engine::json::NumberText(1e20), "1e+20");
}

}  // namespace
