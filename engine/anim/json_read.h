// Reading helpers for the animation module's JSON files, over engine/json's reader (its depth limit,
// number rules and error places): each failure names the file and the place. Internal to engine/anim.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/json/json.h"

namespace engine::anim_json {

using Json = json::Value;

class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }

    // The document in `bytes`, whose top level must be an object.
    Json Parse(std::span<const std::uint8_t> bytes) const;

    std::runtime_error Fail(std::string_view what) const;

    // Members of `obj` (an object) by name; `where` prefixes messages ("state \"walk\"").
    const Json* Find(const Json& obj, std::string_view key) const;
    std::string String(const Json& obj, std::string_view key, std::string_view where, bool required,
                       std::string fallback = {}) const;
    float Number(const Json& obj, std::string_view key, std::string_view where, float fallback) const;
    bool Bool(const Json& obj, std::string_view key, std::string_view where, bool fallback) const;
    const Json& Array(const Json& obj, std::string_view key, std::string_view where, bool required) const;
    const Json& Object(const Json& obj, std::string_view key, std::string_view where, bool required) const;
    // A number within float's range.
    float ToFloat(const Json& v, std::string_view where) const;

private:
    std::string file_;
};

}  // namespace engine::anim_json
