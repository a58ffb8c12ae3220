// The one JSON reader of the engine: every file and text the engine reads as JSON (catalogs, scenes,
// prefabs, materials, script data) goes through Read, so the rules that keep hostile input harmless are
// written once: a depth limit, numbers converted exactly (integers kept whole, overflow refused), strings
// that are valid UTF-8 with no lone surrogate, and the whole text being one value, NUL bytes included.
// RapidJSON stays behind this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::json {

class ParseError : public std::runtime_error {
public:
    // `reason` says what is wrong; what() adds where.
    ParseError(const std::string& reason, std::size_t offset, std::size_t line = 0, std::size_t column = 0);
    const std::string& reason() const { return reason_; }
    // Byte offset in the text where reading stopped, and the same place as a 1-based line and a 1-based
    // column counted in bytes.
    std::size_t offset() const { return offset_; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }
    // "line 3, column 14".
    std::string Where() const;

private:
    std::string reason_;
    std::size_t offset_, line_, column_;
};

// The events of one read, in text order. A handler that cannot take a value throws; the read stops
// and the exception reaches the caller of Read.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void Null() = 0;
    virtual void Bool(bool b) = 0;
    // Integers that 64 signed bits hold.
    virtual void Integer(std::int64_t i) = 0;
    // Integers above the signed range that 64 unsigned bits still hold.
    virtual void Unsigned(std::uint64_t u) = 0;
    // Every other number, rounded once to the nearest double; below the smallest double it is zero.
    virtual void Double(double d) = 0;
    virtual void String(std::string_view s) = 0;
    virtual void Key(std::string_view k) = 0;
    virtual void StartObject() = 0;
    virtual void EndObject() = 0;
    virtual void StartArray() = 0;
    virtual void EndArray() = 0;
};

struct ReadOptions {
    // Objects and arrays nested deeper than this are refused. The reader itself keeps nesting off the
    // call stack, so the limit is for the readers of the result, which usually recurse.
    std::size_t maxDepth = 512;
};

// Reads `text`, which must be exactly one JSON value (blanks around it allowed). Throws ParseError.
void Read(std::string_view text, Handler& handler, const ReadOptions& options = {});

// True when `s` is valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view s);

}  // namespace engine::json
