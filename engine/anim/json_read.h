// Reading helpers for the animation module's JSON files: each failure names the file and the place.
// Internal to engine/anim.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::anim_json {

using Json = rapidjson::Value;

class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }

    // Parses `bytes` into `doc` without recursion; the top level must be an object.
    void Parse(rapidjson::Document& doc, std::span<const std::uint8_t> bytes) const;

    std::runtime_error Fail(std::string_view what) const;

    // Members of `obj` (an object) by name; `where` prefixes messages ("state \"walk\"").
    const Json* Find(const Json& obj, const char* key) const;
    std::string String(const Json& obj, const char* key, std::string_view where, bool required,
                       std::string fallback = {}) const;
    float Number(const Json& obj, const char* key, std::string_view where, float fallback) const;
    bool Bool(const Json& obj, const char* key, std::string_view where, bool fallback) const;
    const Json& Array(const Json& obj, const char* key, std::string_view where, bool required) const;
    const Json& Object(const Json& obj, const char* key, std::string_view where, bool required) const;
    // A number within float's range.
    float ToFloat(const Json& v, std::string_view where) const;

private:
    std::string file_;
};

}  // namespace engine::anim_json
