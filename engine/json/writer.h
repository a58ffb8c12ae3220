// A streaming JSON writer: compact, or indented by two spaces. Calls nest as the text does (a key before
// each member of an object). RapidJSON stays behind this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine::json {

class Writer {
public:
    enum class Style { Compact, Pretty };
    // Strings and keys are written as given: a caller that takes them from outside checks them with
    // IsUtf8 (reader.h) first.
    explicit Writer(Style style = Style::Compact);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool Null();
    bool Bool(bool b);
    bool Int64(std::int64_t i);
    bool Uint64(std::uint64_t u);
    // The shortest text that reads back as `d`, always with a fraction or an exponent ("2.0", "1e300"),
    // so a float stays a float through a round trip. False for NaN and infinities.
    bool Double(double d);
    // A number given as its text, written as it is (the caller vouches for it).
    bool RawNumber(std::string_view text);
    bool String(std::string_view s);
    bool Key(std::string_view k);
    bool StartObject();
    bool EndObject();
    bool StartArray();
    bool EndArray();

    // The text so far; complete once the outermost value is closed.
    std::string text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::json
