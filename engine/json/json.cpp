/*
 * Builds a tree of Values from JSON text, gives checked access to it and writes it back. Parse
 * lets json::Read drive a TreeBuilder, which assembles containers on its own stack; Write walks
 * the finished tree recursively into a Writer. The accessors test the stored type first and report
 * a mismatch through Wrong, so only the field that belongs to the type is read.
 */
#include "engine/json/json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/json/writer.h"

namespace engine::json {

namespace {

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

// Being noreturn, it lets callers such as AsDouble and size end on it without returning a value.
[[noreturn]] void Wrong(Type have, const char* want) {
    throw TypeError(std::string("JSON value is ") + TypeName(have) + ", not " + want);
}

void WriteValue(const Value& v, Writer& w) {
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
            // Checked here because NumberText would turn NaN or infinity into letters, which are
            // not JSON.
            if (!std::isfinite(d)) throw TypeError("JSON cannot hold a non-finite number");
            // A whole double is written without a fraction: 100.0 becomes "100" and reads back as
            // an Int.
            w.RawNumber(NumberText(d));
            break;
        }
        case Type::String:
            w.String(v.AsString());
            break;
        case Type::Array:
            w.StartArray();
            for (auto& e : v.elements()) WriteValue(e, w);
            w.EndArray();
            break;
        case Type::Object:
            w.StartObject();
            for (auto& [k, m] : v.members()) {
                w.Key(k);
                WriteValue(m, w);
            }
            w.EndObject();
            break;
    }
}

}  // namespace

// Builds the tree from the reader's events; nothing here recurses.
class TreeBuilder final : public Handler {
public:
    void Null() override { Add(Value()); }
    void Bool(bool b) override { Add(Value(b)); }
    void Integer(std::int64_t i) override { Add(Value(i)); }
    void Unsigned(std::uint64_t u) override { Add(Value(u)); }
    void Double(double d) override { Add(Value(d)); }
    void String(std::string_view s) override { Add(Value(s)); }
    // Keys need a stack of their own, because an outer key waits while its value is built. In
    // {"a":{"b":1}} both "a" and "b" are pending when 1 arrives; 1 takes "b", and the closed inner
    // object takes "a".
    void Key(std::string_view k) override { keys_.emplace_back(k); }
    void StartObject() override { stack_.push_back(Value(Type::Object)); }
    void EndObject() override { Close(); }
    void StartArray() override { stack_.push_back(Value(Type::Array)); }
    void EndArray() override { Close(); }

    Value root;

private:
    void Close() {
        Value done = std::move(stack_.back());
        // The finished container must leave the stack before Add runs, so that Add finds its
        // parent on top, or an empty stack for the root.
        stack_.pop_back();
        Add(std::move(done));
    }
    void Add(Value v) {
        if (stack_.empty()) {
            root = std::move(v);
        } else if (stack_.back().IsObject()) {
            // Appends without looking for an equal key, so repeated names all stay in the tree and
            // Find answers the first.
            stack_.back().members_.emplace_back(std::move(keys_.back()), std::move(v));
            keys_.pop_back();
        } else {
            stack_.back().elements_.push_back(std::move(v));
        }
    }
    std::vector<Value> stack_;
    std::vector<std::string> keys_;
};

Value::Value(std::uint64_t u) {
    // 5 is stored as Int, while 9223372036854775808, one above the signed maximum, is stored as
    // Uint.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        type_ = Type::Int;
        int_ = static_cast<std::int64_t>(u);
    } else {
        type_ = Type::Uint;
        uint_ = u;
    }
}

Value Value::Parse(std::string_view text, const ReadOptions& options) {
    TreeBuilder builder;
    Read(text, builder, options);
    // The explicit move is needed because `root` is a member, which a plain return would copy
    // along with the whole tree.
    return std::move(builder.root);
}

std::string Value::Write() const {
    Writer w;
    WriteValue(*this, w);
    return w.text();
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
    // Small unsigned numbers are stored as Int and are served here. A negative Int falls through
    // to the next test and throws.
    if (type_ == Type::Int && int_ >= 0) return static_cast<std::uint64_t>(int_);
    if (type_ != Type::Uint) Wrong(type_, "an unsigned 64-bit integer");
    return uint_;
}

double Value::AsDouble() const {
    switch (type_) {
        case Type::Int:
            // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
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

// Never throws. 2147483648 gives nullopt, and so does a Double such as 5.0, even though its value
// would fit.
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

// The returned reference points into the vector, so a later Push may invalidate it.
Value& Value::Push(Value v) {
    if (type_ != Type::Array) Wrong(type_, "an array");
    elements_.push_back(std::move(v));
    return elements_.back();
}

const std::vector<Value::Member>& Value::members() const {
    if (type_ != Type::Object) Wrong(type_, "an object");
    return members_;
}

// A linear search that throws when the value is not an object. A member holding JSON null gives a
// pointer to a null Value, not a null pointer.
const Value* Value::Find(std::string_view key) const {
    for (auto& [k, v] : members())
        if (k == key) return &v;
    return nullptr;
}

// A replaced member keeps its place in the order. The returned reference lasts only until another
// member is appended.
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
    // std::to_chars writes no terminating NUL, so the string is built from the two pointers.
    return std::string(buf, end);
}

}  // namespace engine::json
