/*
 * Checks how the host's JSON listing becomes the texts that the device bridge stores, and how the
 * access key is kept out of log text. Members turns the listing into name and text pairs or
 * refuses it as a whole, and ToDictionary then settles repeated names. ParseBool and ParseInt32
 * read single texts back and give no value when a text does not fit. LeaveOutAccessKey works on
 * the raw text, so it also accepts input that is not valid JSON.
 */
#include "shell/devices/device_info.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

TEST(DeviceInfo, ValuesBecomeTextInTheOrderOfTheListing) {
    const char* listing = R"({
        "s": "plain", "empty": "", "uni": "gr\u00fc\ud83d\ude00",
        "i": 42, "neg": -7, "big": 18446744073709551615,
        "f": 1.5, "tenth": 0.1, "whole": 2.0, "tiny": 1e-7,
        "t": true, "no": false,
        "obj": {"a": 1}, "arr": [1, 2]
    })";
    // Objects and arrays are not written out; both become this same placeholder.
    const auto& nested = device_info::kNestedPlaceholder;
    // "big" is 2^64 - 1, which fits neither a signed 64-bit integer nor a double exactly, so it
    // has to stay unsigned. Fractions take a short form: 2.0 loses its point and 0.1 shows no
    // rounding digits.
    EXPECT_EQ(device_info::Members(listing), (Members{{"s", "plain"},
                                                      {"empty", ""},
                                                      {"uni", "gr\xC3\xBC\xF0\x9F\x98\x80"},
                                                      {"i", "42"},
                                                      {"neg", "-7"},
                                                      {"big", "18446744073709551615"},
                                                      {"f", "1.5"},
                                                      {"tenth", "0.1"},
                                                      {"whole", "2"},
                                                      {"tiny", "1e-07"},
                                                      {"t", "True"},
                                                      {"no", "False"},
                                                      {"obj", nested},
                                                      {"arr", nested}}));
}

TEST(DeviceInfo, RepeatedNamesKeepTheirFirstPlaceAndLastValue) {
    // The second "a" replaces the value but not the position, so the result is a=3, b=2 and not
    // b=2, a=3.
    auto dict = device_info::ToDictionary(device_info::Members(R"({"a":"1","b":"2","a":"3"})"));
    ASSERT_EQ(dict->size(), 2u);
    EXPECT_EQ(dict->begin()->first, "a");
    EXPECT_EQ(*dict->Find("a"), "3");
}

TEST(DeviceInfo, RefusesNullMembersAndAnythingButAnObject) {
    // Besides a null member and other kinds of root, this covers empty text, an object cut short
    // and a second object after the first: anything left over after the listing is refused too.
    for (const char* bad :
         {R"({"env":"test","accessKey":null})", "[]", "\"text\"", "42", "", "{\"a\":", "{} {}"})
        EXPECT_THROW(device_info::Members(bad), DeviceInfoError) << bad;
    EXPECT_NO_THROW(device_info::Members(R"({"nested":{"n":null}})"))
        << "only the listing's own members count";
}

TEST(DeviceInfo, BooleanAndIntegerTextsParseAsTheHostWritesThem) {
    struct {
        const char* text;
        std::optional<bool> b;
    } bools[] = {{"true", true}, {"False", false}, {" TRUE\t", true}, {"yes", {}}, {"1", {}}, {"", {}}};
    for (auto& c : bools) EXPECT_EQ(device_info::ParseBool(c.text), c.b) << c.text;

    // An empty optional means refused. 2147483647 is the largest value that fits, and one more is
    // turned down instead of wrapping. Spaces around the number and a single sign are allowed;
    // inner spaces, fractions and hex are not.
    struct {
        const char* text;
        std::optional<std::int32_t> i;
    } ints[] = {{"0", 0},           {" -12 ", -12},
                {"+5", 5},          {"2147483647", 2147483647},
                {"2147483648", {}}, {"-2147483648", INT32_MIN},
                {"1.0", {}},        {"0x1", {}},
                {"", {}},           {"+-1", {}},
                {"1 2", {}}};
    for (auto& c : ints) EXPECT_EQ(device_info::ParseInt32(c.text), c.i) << c.text;
}

TEST(DeviceInfo, TheAccessKeyValueIsLeftOutOfLogText) {
    const std::string key = "0123456789abcdef0123456789abcdef_123456";
    // Only the value changes, whatever its type, and it becomes an empty string; spacing and other
    // members stay as they were. A match needs the complete name in the place of a name, so the
    // value "accessKey" and the longer name "accessKeys" are left alone. A string without its
    // closing quote is cut to the end of the text.
    struct {
        std::string in, out;
    } cases[] = {
        {R"({"accessKey":")" + key + R"(","env":"test"})", R"({"accessKey":"","env":"test"})"},
        {R"({ "accessKey" :  "a\"b" })", R"({ "accessKey" :  "" })"},
        {R"({"accessKey":12345,"x":1})", R"({"accessKey":"","x":1})"},
        {R"({"accessKey":{"k":"v"},"x":1})", R"({"accessKey":"","x":1})"},
        {R"({"user":{"accessKey":"deep"}})", R"({"user":{"accessKey":""}})"},
        {R"({"accessKey":"unterminated)", R"({"accessKey":"")"},
        {R"({"note":"accessKey","accessKeys":"kept"})", R"({"note":"accessKey","accessKeys":"kept"})"},
        // The same name written with escapes, as a JSON reader sees it.
        {R"({"access\u004bey":"secret","env":"test"})", R"({"access\u004bey":"","env":"test"})"},
        {R"({"\u0061ccessKey" : 42})", R"({"\u0061ccessKey" : ""})"},
        {R"({"access\u004Beys":"kept","x\"accessKey":"kept"})",
         R"({"access\u004Beys":"kept","x\"accessKey":"kept"})"},
        {"no json at all", "no json at all"},
    };
    for (auto& c : cases) EXPECT_EQ(device_info::LeaveOutAccessKey(c.in), c.out) << c.in;

    // A key the bridge knows is left out wherever else it turns up; a short one cannot be told apart.
    EXPECT_EQ(device_info::LeaveOutAccessKey("echo " + key + "!", key), "echo !");
    EXPECT_EQ(device_info::LeaveOutAccessKey("a_1 b", "a_1"), "a_1 b");
    // What is left around a removed copy may spell the key again.
    const std::string half = key.substr(0, 20), rest = key.substr(20);
    // Cutting out the middle copy joins the first 20 characters to the rest, which is the key once
    // more, so one pass is not enough.
    EXPECT_EQ(device_info::LeaveOutAccessKey(half + key + rest, key), "");
    // Three removals are needed here: the whole copy goes first, then each of the two pairs of
    // halves as it closes up, leaving just the brackets.
    EXPECT_EQ(device_info::LeaveOutAccessKey("<" + half + half + key + rest + rest + ">", key), "<>");
}

}  // namespace
