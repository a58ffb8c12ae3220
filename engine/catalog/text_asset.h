// TextAsset: a text file of the content, kept as its raw bytes (scripts are handed over exactly as stored).
// Named after its file without the extension.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class TextAsset final : public Object {
public:
    TextAsset(std::string name, std::vector<std::uint8_t> bytes)
        : Object(std::move(name)), bytes_(std::move(bytes)) {}
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

private:
    std::vector<std::uint8_t> bytes_;
};

// A font file (TrueType) of the content, kept as its bytes for the text renderer (which has its own
// engine::Font, built from such bytes).
class FontFile final : public Object {
public:
    FontFile(std::string name, std::vector<std::uint8_t> bytes)
        : Object(std::move(name)), bytes_(std::move(bytes)) {}
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
