#include "engine/json/reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

namespace engine::json {

namespace {

// A "\uDC00" escape without the high half before it comes out of RapidJSON as the bytes of an encoded
// surrogate, which is not UTF-8; a high half without its partner is refused by RapidJSON itself.
bool HasEncodedSurrogate(std::string_view s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0)
            return true;
    return false;
}

// The decimal exponent of the first significant digit of a JSON number text, saturated: positive for a
// magnitude of 1 or more. Only used to tell an overflow from an underflow.
long long Magnitude(std::string_view t) {
    if (!t.empty() && t.front() == '-') t.remove_prefix(1);
    std::size_t e = t.find_first_of("eE");
    std::string_view mantissa = t.substr(0, e);
    long long exp = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = t.substr(e + 1);
        bool minus = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exp);
        (void)p;
        if (ec != std::errc() || exp > std::numeric_limits<int>::max()) exp = std::numeric_limits<int>::max();
        if (minus) exp = -exp;
    }
    std::size_t dot = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, dot);
    std::size_t firstWhole = whole.find_first_not_of('0');
    long long position;
    if (firstWhole != std::string_view::npos) {
        position = static_cast<long long>(whole.size() - firstWhole);
    } else {
        std::string_view frac = dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
        std::size_t firstFrac = frac.find_first_not_of('0');
        position = firstFrac == std::string_view::npos ? 0 : -static_cast<long long>(firstFrac);
    }
    return position + exp;
}

// RapidJSON's events, checked and passed on. Numbers come as their text and are converted here with
// std::from_chars, which rounds exactly: RapidJSON's own conversion misbehaves on some texts (a zero
// with a large exponent, "0e308").
class Adapter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Adapter> {
public:
    Adapter(Handler& h, std::size_t maxDepth) : h_(h), maxDepth_(maxDepth) {}

    bool Null() { return h_.Null(), true; }
    bool Bool(bool b) { return h_.Bool(b), true; }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return Number(std::string_view(s, n)); }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (!Utf8(s, n)) return false;
        h_.String(std::string_view(s, n));
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (!Utf8(s, n)) return false;
        h_.Key(std::string_view(s, n));
        return true;
    }
    bool StartObject() { return Open() && (h_.StartObject(), true); }
    bool EndObject(rapidjson::SizeType) { return --depth_, h_.EndObject(), true; }
    bool StartArray() { return Open() && (h_.StartArray(), true); }
    bool EndArray(rapidjson::SizeType) { return --depth_, h_.EndArray(), true; }

    // Why the adapter stopped the read, when it did.
    std::string refusal;

private:
    bool Utf8(const char* s, rapidjson::SizeType n) {
        if (!HasEncodedSurrogate(std::string_view(s, n))) return true;
        refusal = "a string holds a \\u escape of a lone low surrogate";
        return false;
    }
    // The text has passed RapidJSON's grammar check: an optional '-', digits, an optional fraction and
    // exponent. Integers keep their exact value when 64 bits hold it and become doubles otherwise.
    bool Number(std::string_view t) {
        const char* end = t.data() + t.size();
        if (t.find_first_of(".eE") == std::string_view::npos) {
            std::int64_t i = 0;
            if (auto r = std::from_chars(t.data(), end, i); r.ec == std::errc() && r.ptr == end)
                return h_.Integer(i), true;
            std::uint64_t u = 0;
            if (auto r = std::from_chars(t.data(), end, u); r.ec == std::errc() && r.ptr == end)
                return h_.Unsigned(u), true;
        }
        double d = 0;
        auto r = std::from_chars(t.data(), end, d);
        if (r.ec == std::errc::result_out_of_range && Magnitude(t) <= 0)
            return h_.Double(t.front() == '-' ? -0.0 : 0.0), true;  // below the smallest double: zero
        if (r.ec != std::errc() || r.ptr != end || !std::isfinite(d)) {
            refusal = "number too big to be stored in double";
            return false;
        }
        h_.Double(d);
        return true;
    }
    bool Open() {
        if (depth_ >= maxDepth_) {
            refusal = "nesting deeper than " + std::to_string(maxDepth_) + " levels";
            return false;
        }
        ++depth_;
        return true;
    }

    Handler& h_;
    std::size_t maxDepth_;
    std::size_t depth_ = 0;
};

[[noreturn]] void Fail(std::string_view text, const std::string& reason, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    throw ParseError(reason, offset, line, column);
}

}  // namespace

ParseError::ParseError(const std::string& reason, std::size_t offset, std::size_t line, std::size_t column)
    : std::runtime_error("invalid JSON at " +
                         (line ? "line " + std::to_string(line) + ", column " + std::to_string(column) + " (offset " +
                                     std::to_string(offset) + ")"
                               : "offset " + std::to_string(offset)) +
                         ": " + reason),
      reason_(reason),
      offset_(offset),
      line_(line),
      column_(column) {}

std::string ParseError::Where() const {
    if (!line_) return "offset " + std::to_string(offset_);
    return "line " + std::to_string(line_) + ", column " + std::to_string(column_);
}

void Read(std::string_view text, Handler& handler, const ReadOptions& options) {
    Adapter adapter(handler, options.maxDepth);
    rapidjson::Reader reader;
    rapidjson::MemoryStream ms(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(ms);
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseValidateEncodingFlag;
    rapidjson::ParseResult r = reader.Parse<kFlags>(in, adapter);
    if (!r) {
        std::string why = !adapter.refusal.empty() ? adapter.refusal : rapidjson::GetParseError_En(r.Code());
        Fail(text, why, r.Offset());
    }
    // RapidJSON takes a NUL byte for the end of the text; the text is every byte it was given.
    const auto stopped = static_cast<std::size_t>(in.Tell());
    if (stopped < text.size()) Fail(text, "a NUL byte inside the text", stopped);
}

bool IsUtf8(std::string_view s) {
    rapidjson::MemoryStream in(s.data(), s.size());
    rapidjson::GenericStringBuffer<rapidjson::UTF8<>> sink;
    while (static_cast<std::size_t>(in.Tell()) < s.size())
        if (!rapidjson::UTF8<>::Validate(in, sink)) return false;
    return true;
}

}  // namespace engine::json
