/*
 * Writes numbers by turning them into a string of decimal digits with a point position, rounding
 * that string and laying it out. FormatInteger and FormatReal first ask ParseStandard whether the
 * format is a letter with an optional precision; if not, Custom splits it into sections, parses
 * the one that applies into a Pattern and has Lay fill it in. Reals become digits in three ways:
 * exactly for a given precision, shortest for R and a bare G, and to fifteen digits for custom
 * patterns. Rounding must come before the sign and the exponent are written, since it can change
 * both.
 */
#include "shell/ui/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// A number as decimal digits: 0.d1d2d3... x 10^point, without leading or trailing zeros (no digits at
// all for zero).
struct Digits {
    bool negative = false;
    std::string digits;
    // Counted from the first digit: 12.5 is "125" with point 2, and 0.05 is "5" with point -1.
    int point = 0;

    bool zero() const { return digits.empty(); }
};

// Leaves point alone, since it counts from the left. A string of nothing but zeros ends up empty,
// which is what zero() tests.
void Trim(Digits& d) {
    std::size_t end = d.digits.find_last_not_of('0');
    d.digits.resize(end == std::string::npos ? 0 : end + 1);
}

Digits FromInteger(std::int64_t v) {
    Digits d;
    d.negative = v < 0;
    // Negating as unsigned wraps instead of overflowing, so even the lowest int64 value gets its
    // magnitude, 9223372036854775808.
    const std::uint64_t magnitude =
        d.negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (magnitude == 0) return d;
    d.digits = std::to_string(magnitude);
    // Taken before Trim shortens the digits: 1200 becomes "12" with point 4.
    d.point = static_cast<int>(d.digits.size());
    Trim(d);
    return d;
}

// Parses the "d.ddde+XX" that printf and to_chars write for a finite number.
Digits FromScientific(std::string_view text) {
    Digits d;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        d.negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i)
        if (text[i] != '.') d.digits += text[i];
    int exponent = 0;
    if (i < text.size()) {
        std::string_view e = text.substr(i + 1);
        // from_chars accepts a leading minus but not a plus.
        if (!e.empty() && e.front() == '+') e.remove_prefix(1);
        std::from_chars(e.data(), e.data() + e.size(), exponent);
    }
    const std::size_t lead = d.digits.find_first_not_of('0');
    // Zero keeps the sign of -0.0 here, but Sign does not print it.
    if (lead == std::string::npos) return Digits{d.negative, {}, 0};
    // The text has one digit before its point and Digits has none, so 1.25e+01 becomes "125" with
    // point 2.
    d.point = exponent + 1;
    Trim(d);
    return d;
}

// Every digit of the double's exact value (a double has at most 767 significant ones).
Digits ExactDigits(double v) {
    // One digit and 766 decimals, with sign, point and exponent, take at most 774 characters, so
    // the output is not cut.
    std::vector<char> buf(800);
    const int n = std::snprintf(buf.data(), buf.size(), "%.766e", v);
    return FromScientific(std::string_view(buf.data(), static_cast<std::size_t>(n)));
}

// The fewest digits that read back as the same double.
Digits ShortestDigits(double v) {
    char buf[64];
    // A shortest double needs at most 17 digits plus sign, point and exponent, so the buffer is
    // large enough and the error code can be ignored.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    (void)ec;
    return FromScientific(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

// Fifteen significant digits, what custom patterns start from so that binary noise (0.1 + 0.2) stays
// out of sight.
Digits CustomDigits(double v) {
    char buf[64];
    // One digit and 14 decimals: 0.1 + 0.2, held as 0.30000000000000004, prints as
    // 3.00000000000000e-01 and trims to "3".
    const int n = std::snprintf(buf, sizeof buf, "%.14e", v);
    return FromScientific(std::string_view(buf, static_cast<std::size_t>(n)));
}

// Keeps the first `keep` digits, rounding half away from zero on the digits that go.
void Round(Digits& d, int keep) {
    // A negative keep puts the last place to keep more than one position above the first digit,
    // too far to round up: 0.0006 at two decimals has point -3 and keep -1, and becomes zero.
    if (keep < 0 || d.zero()) {
        d.digits.clear();
        return;
    }
    if (static_cast<int>(d.digits.size()) <= keep) return;
    // With keep 0 the leading digit itself decides: 0.006 at two decimals has point -2 and keep 0,
    // and the 6 rounds it up to 0.01.
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        // The carry passes over nines, which would turn into trailing zeros and are cut: 1.996 at
        // two decimals is kept as "199" and becomes "2".
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') --i;
        // No digit is left to take the carry, so the number gains a place: 9.99 at one decimal
        // goes from "99" with point 1 to "1" with point 2, which is 10.
        if (i < 0) {
            d.digits = "1";
            d.point += 1;
        } else {
            d.digits.resize(static_cast<std::size_t>(i) + 1);
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    Trim(d);
}

// The digits before the point ("" for a value below 1) and the first `decimals` after it.
std::string IntegerPart(const Digits& d) {
    std::string out;
    // Places past the last digit are zeros that Trim removed: "12" with point 4 gives 1200.
    for (int i = 0; i < d.point; ++i)
        out += i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
    return out;
}
// Writes zeros on both sides of the stored digits: 0.05 has point -1, so j = 0 looks at index -1
// and gives 0, then j = 1 gives the 5. Digits beyond `decimals` are cut, not rounded, so a caller
// that wants fewer must call Round first.
std::string FractionPart(const Digits& d, int decimals) {
    std::string out;
    for (int j = 0; j < decimals; ++j) {
        const int i = d.point + j;
        out += i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
    }
    return out;
}

// Groups are counted from the right: 1234567 has six digits left at the 2 and three at the 5, so a
// comma goes before each of those. Expects bare digits without a sign.
std::string Grouped(const std::string& integer) {
    std::string out;
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) out += ',';
        out += integer[i];
    }
    return out;
}

// Ask after Round: -0.001 at two decimals has no digits left by then and prints as 0.00, without a
// minus.
std::string Sign(const Digits& d) {
    return d.negative && !d.zero() ? "-" : "";
}

// F, N and P: `decimals` places, optionally in groups.
std::string Fixed(Digits d, int decimals, bool groups) {
    // point digits stand before the decimal point, so this sum leaves exactly `decimals` places
    // after it. Round may raise point, so the parts are taken only afterwards.
    Round(d, d.point + decimals);
    std::string integer = IntegerPart(d);
    if (integer.empty()) integer = "0";
    std::string out = Sign(d) + (groups ? Grouped(integer) : integer);
    if (decimals > 0) out += "." + FractionPart(d, decimals);
    return out;
}

// minDigits pads but never cuts, and a minus is written whatever alwaysSign says: -5 with three
// digits is -005.
std::string ExponentText(int exponent, int minDigits, bool alwaysSign) {
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    if (exponent < 0) return "-" + digits;
    return (alwaysSign ? "+" : "") + digits;
}

// E: one digit, `decimals` more, and an exponent of at least three digits.
std::string Scientific(Digits d, int decimals, char letter) {
    Round(d, decimals + 1);
    // Digits starts at 0.d1 and this notation at d1, hence one less. Read after Round, because
    // 9.99 at one decimal carries to 10 and must print as 1.0E+001.
    const int exponent = d.zero() ? 0 : d.point - 1;
    std::string out = Sign(d) + (d.zero() ? '0' : d.digits[0]);
    if (decimals > 0) {
        out += '.';
        for (int j = 1; j <= decimals; ++j)
            out += j < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(j)] : '0';
    }
    return out + letter + ExponentText(exponent, 3, true);
}

// G: fixed notation while the exponent lies in -4 .. switchAt - 1, else scientific with a two-digit
// exponent; no trailing zeros either way.
std::string General(const Digits& d, int switchAt, char letter) {
    if (d.zero()) return "0";
    const int exponent = d.point - 1;
    std::string out = Sign(d);
    // 0.0001 has exponent -4 and stays fixed, while 0.00001 becomes 1E-05. The exponent is that of
    // the rounded digits: 1234.5 at three digits has exponent 3 and is written 1.23E+03.
    if (exponent > -5 && exponent < switchAt) {
        std::string integer = IntegerPart(d);
        out += integer.empty() ? "0" : integer;
        // Just the digits that exist past the point, so no zeros trail. Zero or negative for a
        // whole number, whose trimmed zeros IntegerPart puts back.
        const int decimals = static_cast<int>(d.digits.size()) - d.point;
        if (decimals > 0) out += "." + FractionPart(d, decimals);
        return out;
    }
    out += d.digits[0];
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    return out + letter + ExponentText(exponent, 2, true);
}

std::string UnsignedHex(std::uint64_t v, int minDigits, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // Runs at least once, so that 0 gives one digit instead of an empty string.
    do {
        out.insert(out.begin(), set[v & 0xF]);
        v >>= 4;
    } while (v);
    if (static_cast<int>(out.size()) < minDigits) out.insert(0, minDigits - out.size(), '0');
    return out;
}

// Must not return: Common ends in this call without a value, and the D and X case of FormatReal
// would run on into G.
[[noreturn]] void Refuse(std::string_view format, const std::string& why) {
    throw std::invalid_argument("format \"" + std::string(format) + "\": " + why);
}

// A standard format: one letter and at most two digits of precision (-1 when none are given).
struct Standard {
    char letter;
    int precision;
};
// No value means a custom pattern, as for "0.00" or "E+00". A single letter always counts as
// standard, so an unknown one is refused later instead of being written as text.
std::optional<Standard> ParseStandard(std::string_view format) {
    if (format.empty()) return Standard{'G', -1};
    const char c = format[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
    for (char d : format.substr(1))
        if (d < '0' || d > '9') return std::nullopt;
    // Comes after the digit check, so only a letter followed by digits can be refused here: "F100"
    // is, while a long pattern such as "#,##0" has already left.
    if (format.size() > 3) Refuse(format, "a precision above 99");
    int precision = -1;
    if (format.size() > 1) std::from_chars(format.data() + 1, format.data() + format.size(), precision);
    return Standard{c, precision};
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// The exponent takes the case of the format letter: e and g write a small e, E and G a capital
// one.
char ExponentLetter(char formatLetter) {
    return formatLetter >= 'a' ? 'e' : 'E';
}

// The standard formats that an integer and a real number share.
std::string Common(Digits d, Standard s, std::string_view format) {
    switch (Upper(s.letter)) {
        case 'F':
            return Fixed(std::move(d), s.precision < 0 ? 2 : s.precision, false);
        case 'N':
            return Fixed(std::move(d), s.precision < 0 ? 2 : s.precision, true);
        case 'P': {
            d.point += 2;
            std::string out = Fixed(std::move(d), s.precision < 0 ? 2 : s.precision, true);
            return out + " %";
        }
        case 'E':
            return Scientific(std::move(d), s.precision < 0 ? 6 : s.precision, ExponentLetter(s.letter));
    }
    Refuse(format, "no such format letter");
}

// ---- custom patterns

struct Token {
    enum Kind { Literal, IntDigit, FracDigit, Point, Exponent } kind = Literal;
    std::string text;  // Literal
    int index = 0;     // IntDigit, FracDigit: counted from the left
    // Exponent
    char letter = 'E';
    // Set by "E+"; after "E-" or a bare "E" only a negative exponent shows its sign.
    bool alwaysSign = false;
    int minDigits = 1;

    static Token Of(Kind kind, int index = 0, std::string text = {}) {
        Token t;
        t.kind = kind;
        t.index = index;
        t.text = std::move(text);
        return t;
    }
};

// One parsed section: the tokens to write, and the totals Lay needs to scale, round and pad before
// it writes the first of them.
struct Pattern {
    std::vector<Token> tokens;
    int intDigits = 0, fracDigits = 0;
    int minInt = 0, minFrac = 0;
    // Set by a comma between two integer placeholders; the separators then go every three digits,
    // wherever that comma stood.
    bool groups = false;
    int scale = 0;  // powers of ten: +2 per '%', -3 per scaling ','
    bool exponent = false;
};

// The sections of a pattern, split at ';' outside quotes and escapes.
std::vector<std::string_view> Sections(std::string_view format) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\\') {
            // Skips the escaped character, so "\;" does not split. A backslash at the very end
            // just ends the loop.
            ++i;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';' && out.size() < 2) {
            // Two splits at most: a third ';' stays in the last section, where ParsePattern writes
            // it as text.
            out.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    // ParsePattern depends on this check: it looks for the closing quote without testing that
    // there is one.
    if (quote) Refuse(format, "a quote that is never closed");
    // Added even when empty, so there is always a first section.
    out.push_back(format.substr(start));
    return out;
}

Pattern ParsePattern(std::string_view s) {
    Pattern p;
    bool afterPoint = false, seenPoint = false;
    int pendingCommas = 0;  // commas since the last integer digit placeholder
    int firstIntZero = -1, lastFracZero = -1;
    auto literal = [&p](std::string text) {
        if (!p.tokens.empty() && p.tokens.back().kind == Token::Literal)
            p.tokens.back().text += text;
        else
            p.tokens.push_back(Token::Of(Token::Literal, 0, std::move(text)));
    };
    // Commas still pending when the integer digits end divide by a thousand each: "0,," has two,
    // so scale is -6 and 12345678 is written as 12.
    auto endOfInteger = [&] {
        p.scale -= 3 * pendingCommas;
        pendingCommas = 0;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '0' || c == '#') {
            if (afterPoint) {
                if (c == '0') lastFracZero = p.fracDigits;
                p.tokens.push_back(Token::Of(Token::FracDigit, p.fracDigits++));
            } else {
                // Another integer placeholder follows the commas, so they ask for groups and no
                // longer count for scaling.
                if (pendingCommas > 0 && p.intDigits > 0) p.groups = true;
                pendingCommas = 0;
                if (c == '0' && firstIntZero < 0) firstIntZero = p.intDigits;
                p.tokens.push_back(Token::Of(Token::IntDigit, p.intDigits++));
            }
        } else if (c == '.') {
            // A second point, or one after an exponent, is dropped without being written.
            if (!seenPoint && !p.exponent) {
                endOfInteger();
                seenPoint = afterPoint = true;
                p.tokens.push_back(Token::Of(Token::Point));
            }
        } else if (c == ',') {
            if (!afterPoint && p.intDigits > 0) ++pendingCommas;
        } else if (c == '%') {
            p.scale += 2;
            literal("%");
        } else if ((c == 'E' || c == 'e') && !p.exponent) {
            std::size_t j = i + 1;
            bool alwaysSign = false;
            if (j < s.size() && (s[j] == '+' || s[j] == '-')) alwaysSign = s[j++] == '+';
            int zeros = 0;
            while (j < s.size() && s[j] == '0') ++zeros, ++j;
            // Without zeros the letter is plain text, as in "0 EUR". Only the letter is consumed;
            // a sign after it is read on the next turn.
            if (zeros == 0) {
                literal(std::string(1, c));
                continue;
            }
            // Commas before the exponent scale as well, unless the point has already settled them.
            if (!seenPoint) endOfInteger();
            afterPoint = true;  // digits after the exponent are its own
            p.exponent = true;
            Token t = Token::Of(Token::Exponent);
            t.letter = c;
            t.alwaysSign = alwaysSign;
            t.minDigits = zeros;
            p.tokens.push_back(t);
            // Stops on the last zero, as the loop's own step moves past it.
            i = j - 1;
        } else if (c == '\\') {
            if (i + 1 < s.size()) literal(std::string(1, s[++i]));
        } else if (c == '\'' || c == '"') {
            const std::size_t close = s.find(c, i + 1);
            literal(std::string(s.substr(i + 1, close - i - 1)));
            i = close;
        } else {
            literal(std::string(1, c));
        }
    }
    if (!seenPoint && !p.exponent) endOfInteger();
    // A # between the first 0 and the point counts as a 0: "#0##" has four placeholders with the
    // first 0 at index 1, so at least three digits are written. In the fraction the last 0 decides
    // in the same way.
    p.minInt = firstIntZero < 0 ? 0 : p.intDigits - firstIntZero;
    p.minFrac = lastFracZero + 1;
    return p;
}

// The number laid out in one section; `roundedToZero` tells the caller to use the zero section.
std::string Lay(const Pattern& p, Digits d, bool withSign, bool* roundedToZero) {
    d.point += p.scale;
    int exponent = 0;
    if (p.exponent && !d.zero()) {
        // Moves the point so that the integer placeholders are filled: 1234.5 under "0.0E+00" has
        // point 4 and one placeholder, giving exponent 3 and, once rounded, 1.2E+03.
        exponent = d.point - p.intDigits;
        d.point = p.intDigits;
    }
    Round(d, d.point + p.fracDigits);
    // Example: 9.96 under "0.0E+00" rounds to 10, so point goes from 1 to 2; moving it back raises
    // the exponent and gives 1.0E+01.
    if (p.exponent && !d.zero() && d.point > p.intDigits) {  // rounding carried into a new digit
        exponent += d.point - p.intDigits;
        d.point = p.intDigits;
    }
    if (roundedToZero) *roundedToZero = d.zero();

    std::string integer = IntegerPart(d);
    if (static_cast<int>(integer.size()) < p.minInt) integer.insert(0, p.minInt - integer.size(), '0');
    // Zeros past the last 0 placeholder go: under "0.0##" the fraction of 1.5 is first "500", then
    // "5". Under "0.##" a 2 keeps no fraction, and the Point token then writes nothing.
    std::string fraction = FractionPart(d, p.fracDigits);
    while (static_cast<int>(fraction.size()) > p.minFrac && fraction.back() == '0') fraction.pop_back();

    // The minus goes before everything, literals included: -5 under "$0" is -$5.
    std::string out = withSign ? Sign(d) : "";
    const int length = static_cast<int>(integer.size());
    auto digit = [&](int k) {  // integer digit k from the left, with its group separator
        out += integer[static_cast<std::size_t>(k)];
        const int fromRight = length - 1 - k;
        if (p.groups && fromRight > 0 && fromRight % 3 == 0) out += ',';
    };
    for (const Token& t : p.tokens) {
        switch (t.kind) {
            case Token::Literal:
                out += t.text;
                break;
            case Token::IntDigit: {
                // Placeholders match digits from the right. 1234 under "0-00" has length 4 and
                // three placeholders, so the first gets k = 1 and writes 12, and the others write
                // 3 and 4: 12-34. Under "###" the number 12 gives the first k = -1, and it writes
                // nothing.
                const int k = length - (p.intDigits - t.index);  // this placeholder's digit
                if (t.index == 0)
                    for (int j = 0; j <= k; ++j) digit(j);  // digits beyond the pattern go to its first place
                else if (k >= 0)
                    digit(k);
                break;
            }
            case Token::Point:
                if (!fraction.empty()) out += '.';
                break;
            case Token::FracDigit:
                if (t.index < static_cast<int>(fraction.size()))
                    out += fraction[static_cast<std::size_t>(t.index)];
                break;
            case Token::Exponent:
                out += t.letter + ExponentText(exponent, t.minDigits, t.alwaysSign);
                break;
        }
    }
    return out;
}

std::string Custom(const Digits& d, std::string_view format) {
    const std::vector<std::string_view> sections = Sections(format);
    const Pattern first = ParsePattern(sections[0]);
    if (d.zero() && sections.size() == 3) return Lay(ParsePattern(sections[2]), d, false, nullptr);
    bool zeroed = false;
    std::string out;
    // An empty second section is passed over, and the first one then writes the minus itself.
    if (d.negative && sections.size() >= 2 && !sections[1].empty()) {
        Digits magnitude = d;
        // The negative section brings its own marks, so -5 under "0;(0)" is (5), without a minus.
        magnitude.negative = false;
        out = Lay(ParsePattern(sections[1]), magnitude, false, &zeroed);
    } else {
        out = Lay(first, d, true, &zeroed);
    }
    // Rounding shows only after layout: 0.001 under "0.00;-0.00;nil" comes out as 0.00, which is
    // thrown away for the third section, laid out with a plain zero.
    if (zeroed && sections.size() == 3) return Lay(ParsePattern(sections[2]), Digits{}, false, nullptr);
    return out;
}

}  // namespace

std::string FormatInteger(std::int64_t value, std::string_view format) {
    const std::optional<Standard> s = ParseStandard(format);
    if (!s) return Custom(FromInteger(value), format);
    switch (Upper(s->letter)) {
        case 'D': {
            // IntegerPart gives an empty string for zero, so its digit is supplied here.
            std::string digits = FromInteger(value).zero() ? "0" : IntegerPart(FromInteger(value));
            // The precision counts digits without the sign: -12 as D4 is -0012. Without a
            // precision it is -1 and nothing is padded.
            if (static_cast<int>(digits.size()) < s->precision)
                digits.insert(0, s->precision - digits.size(), '0');
            return (value < 0 ? "-" : "") + digits;
        }
        case 'X':
            // Negative numbers as their 64-bit two's complement, the width a script's integers have.
            return UnsignedHex(static_cast<std::uint64_t>(value), s->precision, s->letter == 'X');
        case 'G':
            // G without a precision, or with 0, writes every digit and never an exponent.
            if (s->precision <= 0) return FormatInteger(value, "D");
            {
                Digits d = FromInteger(value);
                Round(d, s->precision);
                return General(d, s->precision, ExponentLetter(s->letter));
            }
        case 'R':
            return FormatInteger(value, "D");
    }
    // F, N, P and E are left for Common, which refuses other letters.
    return Common(FromInteger(value), *s, format);
}

std::string FormatReal(double value, std::string_view format) {
    // Settled before the format is looked at, since the digit functions expect finite numbers; a
    // bad format therefore does not throw for these values.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    const std::optional<Standard> s = ParseStandard(format);
    if (!s) return Custom(CustomDigits(value), format);
    switch (Upper(s->letter)) {
        // The bound keeps the cast within int64, whose largest value is about 9.22e18; converting
        // a larger double would be undefined.
        case 'D':
        case 'X':
            // A script's numbers are often reals holding whole values (10 / 2): those are accepted.
            if (value == std::trunc(value) && std::fabs(value) < 9.2e18)
                return FormatInteger(static_cast<std::int64_t>(value), format);
            Refuse(format, "needs a whole number, not " + FormatReal(value, ""));
        case 'G':
            // From 1e15 on this turns to scientific notation: 1e14 is written out in full, 1e15 as
            // 1E+15.
            if (s->precision <= 0) return General(ShortestDigits(value), 15, ExponentLetter(s->letter));
            {
                // Starts from the exact value so that rounding happens once: 0.15 is stored
                // slightly below that and gives 0.1 as G1, while its shortest digits "15" would
                // give 0.2.
                Digits d = ExactDigits(value);
                Round(d, s->precision);
                return General(d, s->precision, ExponentLetter(s->letter));
            }
        case 'R':
            return General(ShortestDigits(value), 15, 'E');
    }
    // Exact digits here too: 2.675 is stored as 2.67499..., so F2 gives 2.67.
    return Common(ExactDigits(value), *s, format);
}
