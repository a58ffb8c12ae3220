// StringFormat: composite items with index, alignment and format, brace escapes, the standard number
// formats and custom digit patterns, each written as a table; then the malformed formats, each an error
// that says where and what.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "shell/ui/game_utils_format.h"

namespace {

using engine::reflect::Value;
using Values = std::vector<Value>;

// The parameter is 64 bits wide, which the tables rely on: -1 printed with X gives sixteen F
// digits, and the smallest 64-bit integer arrives whole.
Value I(std::int64_t v) {
    return Value(v);
}
// Builds a std::string first, so the Value is made from text and not from a pointer.
Value S(const char* s) {
    return Value(std::string(s));
}

struct Case {
    const char* format;
    Values objs;
    const char* expected;
};

// A row that differs is recorded with its format and the loop goes on. A row that throws ends the
// test there, since nothing here catches.
void ExpectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(GameUtils::StringFormat(c.format, c.objs), c.expected) << c.format;
}

TEST(StringFormat, ItemsEscapesAndAlignment) {
    // The width pads on the left when positive and on the right when negative, and never cuts: 42
    // in width 5 gets three spaces, "long" in width 2 stays whole. In "{0:#}}0}" the pattern is
    // "#}0"; 7 fills the last place, "#" writes nothing, and the brace stays in front, giving
    // "}7". An empty Value writes nothing.
    ExpectAll({
        {"{0} and {1}", {I(1), S("two")}, "1 and two"},
        {"{1}{0}{1}", {S("a"), S("b")}, "bab"},
        {"no items", {I(1)}, "no items"},
        {"{{0}} is {0}", {I(5)}, "{0} is 5"},
        {"}}{{", {}, "}{"},
        {"[{0,5}]", {I(42)}, "[   42]"},
        {"[{0,-5}]", {I(42)}, "[42   ]"},
        {"[{0,2}]", {S("long")}, "[long]"},
        {"[{0,4}]", {S("n\xC3\xA9")}, "[  n\xC3\xA9]"},  // characters count, not bytes
        {"[{0 , 6 :F1}]", {Value(2.25)}, "[   2.3]"},
        {"{0:#}}0}", {I(7)}, "}7"},  // "}}" inside an item's format is a brace of the pattern
        {"{0}|{1}|{2}", {Value(true), Value(false), Value()}, "True|False|"},
        {"{0}", {Value(engine::Vector3(1, 2, 3))}, "(1.00, 2.00, 3.00)"},
        {"{0:F0}", {Value(engine::Vector2(1.4f, -2.6f))}, "(1, -3)"},
        {"{0:F2}", {S("text ignores formats")}, "text ignores formats"},
    });
}

TEST(StringFormat, StandardFormatsOfIntegers) {
    // A precision on D counts digits without the sign, so -42 with d5 is -00042. The smallest
    // 64-bit value has no positive counterpart, so it can't be printed by negating it first. G2 on
    // 12345 has five digits before the point against a precision of two, so it turns to exponent
    // form, 1.2E+04, while 123 with G5 fits and stays plain.
    ExpectAll({
        {"{0:D5}|{1:d5}", {I(42), I(-42)}, "00042|-00042"},
        {"{0:D}", {I(std::numeric_limits<std::int64_t>::min())}, "-9223372036854775808"},
        {"{0:X}|{0:x4}|{1:X}", {I(255), I(-1)}, "FF|00ff|FFFFFFFFFFFFFFFF"},
        {"{0:N0}|{1:N}", {I(1234567), I(-1234567)}, "1,234,567|-1,234,567.00"},
        {"{0:F}|{0:F0}", {I(3)}, "3.00|3"},
        {"{0:E2}", {I(12345)}, "1.23E+004"},
        {"{0:P}|{0:P0}", {I(1)}, "100.00 %|100 %"},
        {"{0:G}|{1:G2}|{0:G5}", {I(123), I(12345)}, "123|1.2E+04|123"},
        {"{0}", {I(-7)}, "-7"},
    });
}

TEST(StringFormat, StandardFormatsOfRealNumbers) {
    // With no format, 0.0001 stays plain and 1e-5 takes an exponent. A result that rounds to zero
    // loses its minus sign: -0.001 with F2 is 0.00. Grouping follows rounding: 999.96 with N1
    // becomes 1000.0 and only then gains its comma. NaN and infinity are written as words,
    // whatever the precision.
    ExpectAll({
        {"{0}|{1}|{2}|{3}", {Value(0.1), Value(1.5), Value(1e20), Value(-0.25)}, "0.1|1.5|1E+20|-0.25"},
        {"{0}|{1}|{2}",
         {Value(1e-5), Value(0.0001), Value(123456789012345.0)},
         "1E-05|0.0001|123456789012345"},
        {"{0:F2}|{1:F2}", {Value(3.14159), Value(-0.001)}, "3.14|0.00"},
        // Halves round away from zero; 1.005 is a little below its decimal, 0.125 exactly on it.
        {"{0:F0}|{1:F0}|{2:F2}|{3:F2}",
         {Value(2.5), Value(-2.5), Value(1.005), Value(0.125)},
         "3|-3|1.00|0.13"},
        {"{0:N2}|{1:N1}", {Value(1234567.891), Value(999.96)}, "1,234,567.89|1,000.0"},
        {"{0:E}|{1:e3}|{2:E0}",
         {Value(1234.5678), Value(1500.0), Value(0.0)},
         "1.234568E+003|1.500e+003|0E+000"},
        {"{0:P1}", {Value(0.256)}, "25.6 %"},
        {"{0:G3}|{1:G3}|{2:g2}", {Value(3.14159), Value(1234.5), Value(0.000012)}, "3.14|1.23E+03|1.2e-05"},
        {"{0:R}", {Value(0.1)}, "0.1"},
        {"{0:D3}|{1:X}", {Value(7.0), Value(255.0)}, "007|FF"},  // whole reals pass as integers
        {"{0}|{1}|{2:F2}",
         {Value(std::nan("")), Value(-std::numeric_limits<double>::infinity()), Value(std::nan(""))},
         "NaN|-Infinity|NaN"},
    });
}

TEST(StringFormat, CustomDigitPatterns) {
    // A comma between digit places groups, while one after the last place divides by a thousand:
    // 12345678 with "0," is 12345.678, rounded to 12346. The exponent is settled after rounding:
    // 9999 with "0.0E0" rounds from 9.999 to 10.0 and is written 1.0E4. Sections are chosen after
    // rounding too, so 0.001 with "0.0" lands in the zero section. An empty negative section falls
    // back to the first one with a minus sign. A quoted % is plain text and doesn't multiply by
    // 100.
    ExpectAll({
        {"{0:0.00}|{1:0.00}|{2:0.00}", {Value(3.14159), I(3), Value(0.5)}, "3.14|3.00|0.50"},
        {"{0:#,##0}|{1:#,##0}|{2:#,##0}", {I(1234567), I(0), I(12)}, "1,234,567|0|12"},
        {"{0:#,##0.00}", {Value(-1234.5)}, "-1,234.50"},
        {"{0:#.##}|{1:#.##}|{2:#}", {Value(0.5), Value(1.0), I(0)}, ".5|1|"},
        {"{0:000}|{1:00.0}", {I(7), I(5)}, "007|05.0"},
        {"{0:0%}|{1:0,}|{2:#,##0,,}", {Value(0.25), I(12345678), I(1234567890)}, "25%|12346|1,235"},
        {"{0:0.0E+00}|{1:0.00e0}|{2:0.0E0}", {I(12345), Value(0.000123), I(9999)}, "1.2E+04|1.23e-4|1.0E4"},
        {"{0:(###) ###-####}", {I(5551234567)}, "(555) 123-4567"},
        {"{0:0;(0);zero}|{1:0;(0);zero}|{2:0;(0);zero}", {I(5), I(-5), I(0)}, "5|(5)|zero"},
        {"{0:0.0;(0.0);zero}|{1:0;;zero}", {Value(0.001), I(-3)}, "zero|-3"},
        {"{0:0' items'}|{1:\\#0}|{2:0\"%\"}", {I(3), I(4), I(5)}, "3 items|#4|5%"},
        {"{0:0.##################}", {Value(0.1 + 0.2)}, "0.3"},  // no binary noise
        {"{0:00}", {I(-5)}, "-05"},
    });
}

TEST(StringFormat, MalformedFormatsAreErrorsThatSayWhereAndWhat) {
    struct Bad {
        const char* format;
        Values objs;
        const char* message;
    };
    // Offsets count from zero. Most errors point at the item's opening brace, as in "a {1}" at 2;
    // a stray character or inner brace is given its own offset, as the x in "{0 x}" at 3. The size
    // limit is checked before the arguments: "{9999999}" with none given complains of the limit,
    // not of a missing argument.
    const std::vector<Bad> cases = {
        {"a {1}", {I(1)}, "StringFormat: offset 2: item {1} has no argument (1 given)"},
        {"{0}", {}, "StringFormat: offset 0: item {0} has no argument (0 given)"},
        {"x {0", {I(1)}, "StringFormat: offset 2: item is never closed"},
        {"{0:F2", {I(1)}, "StringFormat: offset 0: item is never closed"},
        {"a}b", {}, "StringFormat: offset 1: '}' closes no item (\"}}\" writes one)"},
        {"{x}", {I(1)}, "StringFormat: offset 0: item has no argument index"},
        {"{}", {}, "StringFormat: offset 0: item has no argument index"},
        {"{-1}", {I(1)}, "StringFormat: offset 0: item has no argument index"},
        {"{0,}", {I(1)}, "StringFormat: offset 0: item has no width after ','"},
        {"{0 x}", {I(1)}, "StringFormat: offset 3: unexpected 'x' in an item"},
        {"{0:{}", {I(1)}, "StringFormat: offset 3: '{' inside an item's format (\"{{\" writes one)"},
        {"{9999999}", {}, "StringFormat: offset 0: item's argument index is not below 1000000"},
        {"{0,1000000}", {I(1)}, "StringFormat: offset 0: item's width after ',' is not below 1000000"},
        {"{0:Q}", {I(1)}, "StringFormat: offset 0: item {0}: format \"Q\": no such format letter"},
        {"{0:F100}", {Value(1.5)}, "StringFormat: offset 0: item {0}: format \"F100\": a precision above 99"},
        {"{0:D}",
         {Value(2.5)},
         "StringFormat: offset 0: item {0}: format \"D\": needs a whole number, not 2.5"},
        {"{0:0'x}", {I(1)}, "StringFormat: offset 0: item {0}: format \"0'x\": a quote that is never closed"},
    };
    for (const Bad& c : cases) {
        // Only std::invalid_argument is caught, so an error of another type leaves the loop and
        // fails the test.
        try {
            GameUtils::StringFormat(c.format, c.objs);
            // Reached only when nothing was thrown; the failure is recorded and the remaining rows
            // still run.
            ADD_FAILURE() << c.format << " was accepted";
        } catch (const std::invalid_argument& e) {
            // Both sides are C strings, so they need a comparison of characters; EXPECT_EQ would
            // compare the pointers.
            EXPECT_STREQ(e.what(), c.message) << c.format;
        }
    }
}

}  // namespace
