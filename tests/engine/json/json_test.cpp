/*
 * Feeds JSON text to Value::Parse and checks what comes back: member order, number kinds, strings,
 * and the position a ParseError carries. Write is held to exact text, and for the number table its
 * output is parsed again, so reading and writing have to agree. Malformed text surfaces as
 * ParseError, while asking a well-formed value for the wrong kind surfaces as TypeError. Each test
 * builds its own values, so the tests share no state and can run in any order.
 */
#include "engine/json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
    // The lowest int64 has a magnitude one above INT64_MAX, so a reader that parsed the digits as
    // int64 and then negated them would overflow.
    EXPECT_EQ(v.Find("a")->AsInt64(), INT64_MIN);
    EXPECT_EQ(v.Find("big")->type(), Type::Uint);
    // The surrogate pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F 98 80
    // in UTF-8.
    EXPECT_EQ(v.Find("s")->AsString(), "gr\xC3\xBC\xF0\x9F\x98\x80");
    EXPECT_EQ(v.Find("missing"), nullptr);
    EXPECT_EQ(v.Write(),
              "{\"z\":1,\"a\":-9223372036854775808,\"big\":18446744073709551615,\"f\":0.1,"
              "\"s\":\"gr\xC3\xBC\xF0\x9F\x98\x80\",\"t\":true,\"n\":null,\"arr\":[1,[],{}]}");
}

TEST(Json, RefusesBrokenTextTrailingGarbageAndHostileNesting) {
    for (const std::string& bad : std::vector<std::string>{
             "", "{", "{\"a\":}", "[1,]", "{} x", "nul", "\"\xFF\"",
             // Surrogate halves that do not pair: they would make strings that are not
             // UTF-8, which Write would then put out and Parse refuse.
             R"("\udc00")", R"({"\ude00":1})", R"("\ud83d")", R"("\ud83dx")", "\"\xED\xA0\x80\"",
             // Beyond the largest double, written plainly or with a large exponent.
             "1e309", "-1.8e308", "[9.9e308]", "0.5e309", std::string(400, '9')})
        EXPECT_THROW(Value::Parse(bad), ParseError) << bad;
    EXPECT_NO_THROW(Value::Parse(std::string(500, '[') + std::string(500, ']')));
    // These brackets are never closed, so the text is wrong at any depth limit; the point is that
    // it ends in a ParseError and not in an exhausted call stack.
    EXPECT_THROW(Value::Parse(std::string(100000, '[')), ParseError);
}

TEST(Json, TheWholeTextIsReadNulBytesIncluded) {
    using namespace std::string_literals;
    // The s suffix keeps the full length. As a plain C string, "[1]\0garbage" would shrink to
    // "[1]" and parse.
    for (const std::string& bad : {"[1]\0garbage"s, "123\0"s, "{}\0"s, "\0"s, "\"a\0b\""s})
        EXPECT_THROW(Value::Parse(bad), ParseError) << bad.size();
    try {
        Value::Parse("[1]\0x"s);
        ADD_FAILURE() << "parsed";
    } catch (const ParseError& e) {
        // Offsets count bytes from zero: '[' is 0, '1' is 1, ']' is 2, and the NUL is 3.
        EXPECT_EQ(e.offset(), 3u);
        EXPECT_NE(e.reason().find("NUL"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Value::Parse(R"("a\u0000b")").AsString(), "a\0b"s) << "an escaped NUL is a character";
}

TEST(Json, ErrorsSayWhereByLineAndColumnAndReadersChooseTheirDepth) {
    try {
        Value::Parse("{\n  \"a\": 1,\n  \"b\": }");
        ADD_FAILURE() << "parsed";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.line(), 3u);
        // Lines and columns count from one: two spaces, three characters of "b" in quotes, the
        // colon and a space fill columns 1 to 7, so the brace is at 8.
        EXPECT_EQ(e.column(), 8u);
        EXPECT_EQ(e.Where(), "line 3, column 8");
        EXPECT_NE(std::string(e.what()).find("line 3, column 8"), std::string::npos) << e.what();
    }
    engine::json::ReadOptions shallow;
    shallow.maxDepth = 3;
    EXPECT_NO_THROW(Value::Parse("[[[1]]]", shallow));
    EXPECT_THROW(Value::Parse("[[[[1]]]]", shallow), ParseError);
}

TEST(Json, NumbersReadAsTheNearestValueOfTheirKind) {
    // The kind follows from the range: whole numbers that fit int64 are Int, those from 2^63 to
    // 2^64-1 are Uint, and anything beyond is Double.
    struct {
        const char* text;
        Type type;
        double value;
    } cases[] = {
        {"0", Type::Int, 0},
        {"-0", Type::Int, 0},
        {"9223372036854775807", Type::Int, 9223372036854775807.0},
        {"9223372036854775808", Type::Uint, 9223372036854775808.0},
        {"18446744073709551616", Type::Double, 18446744073709551616.0},
        {"-9223372036854775809", Type::Double, -9223372036854775809.0},
        {"0.1", Type::Double, 0.1},
        {"2.2250738585072011e-308", Type::Double, 2.2250738585072011e-308},
        {"1.7976931348623157e308", Type::Double, 1.7976931348623157e308},
        {"4.9e-324", Type::Double, 4.9e-324},
        // Zero with an exponent far outside the fast range, and values below the smallest double.
        {"0e308", Type::Double, 0},
        {"0.0e-400", Type::Double, 0},
        {"-0E+300", Type::Double, 0},
        {"1e-400", Type::Double, 0},
        {"-123.456e-2147483647", Type::Double, 0},
        {"0.001e-9223372036854775807", Type::Double, 0},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000001e-300", Type::Double, 0},
    };
    for (auto& c : cases) {
        Value v = Value::Parse(c.text);
        EXPECT_EQ(v.type(), c.type) << c.text;
        EXPECT_EQ(v.AsDouble(), c.value) << c.text;
        EXPECT_EQ(Value::Parse(v.Write()).AsDouble(), c.value) << c.text;
    }
    // The table compares with ==, for which -0.0 equals 0, so the sign kept by an underflowing
    // negative number needs its own check.
    EXPECT_TRUE(std::signbit(Value::Parse("-1e-400").AsDouble()));
    // A long text rounds once, exactly: this one lies just above the half-way point between two doubles.
    EXPECT_EQ(Value::Parse("9007199254740993.00000000000000000000000000000001").AsDouble(),
              9007199254740994.0);
}

TEST(Json, ReadingTheWrongKindThrows) {
    Value v = Value::Parse(R"({"n": 3000000000, "s": "x"})");
    // 3000000000 is a valid Int but exceeds 2147483647, so the narrowing gives an empty result
    // instead of wrapping.
    EXPECT_FALSE(v.Find("n")->ToInt32().has_value()) << "out of 32-bit range";
    EXPECT_EQ(Value(-5).ToInt32(), -5);
    EXPECT_FALSE(Value(5.0).ToInt32().has_value()) << "a fractional number is not an integer";
    EXPECT_THROW(v.Find("s")->AsInt64(), TypeError);
    EXPECT_THROW(v.elements(), TypeError);
    // JSON has no spelling for infinity, so Write throws.
    EXPECT_THROW(Value(1.0 / 0.0).Write(), TypeError);
}

TEST(Json, NumberTextIsTheShortestRoundTrip) {
    EXPECT_EQ(engine::json::NumberText(0.1), "0.1");
    EXPECT_EQ(engine::json::NumberText(100.0), "100");
    EXPECT_EQ(engine::json::NumberText(-1.5), "-1.5");
    // The exponent form takes five characters, where plain digits would take 21.
    EXPECT_EQ(engine::json::NumberText(1e20), "1e+20");
}

}  // namespace
