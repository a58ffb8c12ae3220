// JSON as a dynamic tree: parse a text into a Value, walk or build it, and write it back compactly.
// Objects keep their members in the order of the text, because the shell hands them on in that order
// (device information becomes HTTP headers). Reading follows the rules of reader.h.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/json/reader.h"

namespace engine::json {

// Reading a member or element as the wrong kind, or writing a value that JSON cannot hold (NaN).
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Type { Null, Bool, Int, Uint, Double, String, Array, Object };

class Value {
public:
    using Member = std::pair<std::string, Value>;

    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(bool b) : type_(Type::Bool), bool_(b) {}
    Value(int i) : type_(Type::Int), int_(i) {}
    Value(std::int64_t i) : type_(Type::Int), int_(i) {}
    // Integers above the signed range; smaller ones are stored as Int so that each number has one form.
    Value(std::uint64_t u);
    Value(double d) : type_(Type::Double), double_(d) {}
    Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(const char* s) : Value(std::string(s)) {}

    static Value Array() { return Value(Type::Array); }
    static Value Object() { return Value(Type::Object); }

    // The whole text must be one JSON value (blanks around it allowed). Nesting deeper than the
    // options allow (512 levels by default) is refused rather than risking the stack on hostile input.
    // Throws ParseError.
    static Value Parse(std::string_view text, const ReadOptions& options = {});
    // Compact: no blanks, members in their order. Throws TypeError for a non-finite number.
    std::string Write() const;

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsBool() const { return type_ == Type::Bool; }
    bool IsInteger() const { return type_ == Type::Int || type_ == Type::Uint; }
    bool IsNumber() const { return IsInteger() || type_ == Type::Double; }
    bool IsString() const { return type_ == Type::String; }
    bool IsArray() const { return type_ == Type::Array; }
    bool IsObject() const { return type_ == Type::Object; }

    // Each throws TypeError when the value is of another kind.
    bool AsBool() const;
    std::int64_t AsInt64() const;    // integers in the signed range
    std::uint64_t AsUint64() const;  // non-negative integers
    double AsDouble() const;         // any number
    const std::string& AsString() const;
    // The value as a 32-bit integer when it is an integer that fits; nullopt otherwise.
    std::optional<std::int32_t> ToInt32() const;

    // Arrays.
    const std::vector<Value>& elements() const;
    Value& Push(Value v);

    // Objects. Find answers the first member of that name, or null when there is none.
    const std::vector<Member>& members() const;
    const Value* Find(std::string_view key) const;
    // Replaces the first member of that name in place, or appends one.
    Value& Set(std::string key, Value v);

    std::size_t size() const;

private:
    explicit Value(Type t) : type_(t) {}
    friend class TreeBuilder;

    Type type_ = Type::Null;
    bool bool_ = false;
    std::int64_t int_ = 0;
    std::uint64_t uint_ = 0;
    double double_ = 0;
    std::string string_;
    std::vector<Value> elements_;
    std::vector<Member> members_;
};

// The shortest text that reads back as the same double ("0.1", "1.5", "100", "1e+20").
std::string NumberText(double d);

}  // namespace engine::json
