#include "engine/json/json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace engine::json {

namespace {

constexpr std::size_t kMaxDepth = 512;

const char* TypeName(Type t) {
    switch (t) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return "a boolean";
        case Type::Int:
        case Type::Uint:
            return "an integer";
        case Type::Double:
            return "a number";
        case Type::String:
            return "a string";
        case Type::Array:
            return "an array";
        case Type::Object:
            return "an object";
    }
    return "?";
}

[[noreturn]] void Wrong(Type have, const char* want) {
    throw TypeError(std::string("JSON value is ") + TypeName(have) + ", not " + want);
}

void WriteValue(const Value& v, rapidjson::Writer<rapidjson::StringBuffer>& w) {
    switch (v.type()) {
        case Type::Null:
            w.Null();
            break;
        case Type::Bool:
            w.Bool(v.AsBool());
            break;
        case Type::Int:
            w.Int64(v.AsInt64());
            break;
        case Type::Uint:
            w.Uint64(v.AsUint64());
            break;
        case Type::Double: {
            double d = v.AsDouble();
            if (!std::isfinite(d)) throw TypeError("JSON cannot hold a non-finite number");
            std::string text = NumberText(d);
            w.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
            break;
        }
        case Type::String: {
            const std::string& s = v.AsString();
            w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
            break;
        }
        case Type::Array:
            w.StartArray();
            for (auto& e : v.elements()) WriteValue(e, w);
            w.EndArray();
            break;
        case Type::Object:
            w.StartObject();
            for (auto& [k, m] : v.members()) {
                w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
                WriteValue(m, w);
            }
            w.EndObject();
            break;
    }
}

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

}  // namespace

// Builds the tree from RapidJSON's events; with the iterative parser nothing here recurses. Numbers come
// as their text and are converted here with std::from_chars, which rounds exactly: RapidJSON's own
// conversion misbehaves on some texts (a zero with a large exponent, "0e308").
class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
public:
    bool Null() { return Add(Value()); }
    bool Bool(bool b) { return Add(Value(b)); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return Number(std::string_view(s, n)); }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (!Utf8(s, n)) return false;
        return Add(Value(std::string(s, n)));
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (!Utf8(s, n)) return false;
        keys_.emplace_back(s, n);
        return true;
    }
    bool StartObject() { return Open(Type::Object); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(Type::Array); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    Value root;
    // Why the builder stopped the parse, when it did.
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
                return Add(Value(i));
            std::uint64_t u = 0;
            if (auto r = std::from_chars(t.data(), end, u); r.ec == std::errc() && r.ptr == end)
                return Add(Value(u));
        }
        double d = 0;
        auto r = std::from_chars(t.data(), end, d);
        if (r.ec == std::errc::result_out_of_range && Magnitude(t) <= 0)
            return Add(Value(t.front() == '-' ? -0.0 : 0.0));  // below the smallest double: zero
        if (r.ec != std::errc() || r.ptr != end || !std::isfinite(d)) {
            refusal = "number too big to be stored in double";
            return false;
        }
        return Add(Value(d));
    }
    bool Open(Type t) {
        if (stack_.size() >= kMaxDepth) {
            refusal = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        stack_.push_back(Value(t));
        return true;
    }
    bool Close() {
        Value done = std::move(stack_.back());
        stack_.pop_back();
        return Add(std::move(done));
    }
    bool Add(Value v) {
        if (stack_.empty()) {
            root = std::move(v);
        } else if (stack_.back().IsObject()) {
            stack_.back().members_.emplace_back(std::move(keys_.back()), std::move(v));
            keys_.pop_back();
        } else {
            stack_.back().elements_.push_back(std::move(v));
        }
        return true;
    }
    std::vector<Value> stack_;
    std::vector<std::string> keys_;
};

Value::Value(std::uint64_t u) {
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        type_ = Type::Int;
        int_ = static_cast<std::int64_t>(u);
    } else {
        type_ = Type::Uint;
        uint_ = u;
    }
}

Value Value::Parse(std::string_view text) {
    TreeBuilder builder;
    rapidjson::Reader reader;
    rapidjson::MemoryStream ms(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(ms);
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseValidateEncodingFlag;
    rapidjson::ParseResult r = reader.Parse<kFlags>(in, builder);
    if (!r) {
        std::string why = !builder.refusal.empty() ? builder.refusal : rapidjson::GetParseError_En(r.Code());
        throw ParseError("invalid JSON at offset " + std::to_string(r.Offset()) + ": " + why, r.Offset());
    }
    return std::move(builder.root);
}

std::string Value::Write() const {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    WriteValue(*this, w);
    return std::string(buf.GetString(), buf.GetSize());
}

bool Value::AsBool() const {
    if (type_ != Type::Bool) Wrong(type_, "a boolean");
    return bool_;
}

std::int64_t Value::AsInt64() const {
    if (type_ != Type::Int) Wrong(type_, "a 64-bit integer");
    return int_;
}

std::uint64_t Value::AsUint64() const {
    if (type_ == Type::Int && int_ >= 0) return static_cast<std::uint64_t>(int_);
    if (type_ != Type::Uint) Wrong(type_, "an unsigned 64-bit integer");
    return uint_;
}

double Value::AsDouble() const {
    switch (type_) {
        case Type::Int:
            return static_cast<double>(int_);
        case Type::Uint:
            return static_cast<double>(uint_);
        case Type::Double:
            return double_;
        default:
            Wrong(type_, "a number");
    }
}

const std::string& Value::AsString() const {
    if (type_ != Type::String) Wrong(type_, "a string");
    return string_;
}

std::optional<std::int32_t> Value::ToInt32() const {
    if (type_ != Type::Int || int_ < std::numeric_limits<std::int32_t>::min() ||
        int_ > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(int_);
}

const std::vector<Value>& Value::elements() const {
    if (type_ != Type::Array) Wrong(type_, "an array");
    return elements_;
}

Value& Value::Push(Value v) {
    if (type_ != Type::Array) Wrong(type_, "an array");
    elements_.push_back(std::move(v));
    return elements_.back();
}

const std::vector<Value::Member>& Value::members() const {
    if (type_ != Type::Object) Wrong(type_, "an object");
    return members_;
}

const Value* Value::Find(std::string_view key) const {
    for (auto& [k, v] : members())
        if (k == key) return &v;
    return nullptr;
}

Value& Value::Set(std::string key, Value v) {
    if (type_ != Type::Object) Wrong(type_, "an object");
    for (auto& [k, m] : members_)
        if (k == key) return m = std::move(v);
    members_.emplace_back(std::move(key), std::move(v));
    return members_.back().second;
}

std::size_t Value::size() const {
    if (type_ == Type::Array) return elements_.size();
    if (type_ == Type::Object) return members_.size();
    Wrong(type_, "an array or object");
}

std::string NumberText(double d) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;  // 64 characters hold every double
    return std::string(buf, end);
}

}  // namespace engine::json
