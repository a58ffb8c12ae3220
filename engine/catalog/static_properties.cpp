/*
 * Keeps a process-wide table from full property names to getters and fills {name} placeholders in
 * a pattern from it. Getters run on each read, and no value is stored.
 */
#include "engine/catalog/static_properties.h"

#include <map>
#include <stdexcept>

namespace engine::catalog {
namespace {
// Created on first call, so registering from another file's static initialiser works whatever the
// initialisation order.
std::map<std::string, StaticStringGetter, std::less<>>& Table() {
    static std::map<std::string, StaticStringGetter, std::less<>> table;
    return table;
}
}  // namespace

void RegisterStaticString(std::string fullName, StaticStringGetter getter) {
    Table()[std::move(fullName)] = std::move(getter);
}

void UnregisterStaticString(std::string_view fullName) {
    auto it = Table().find(fullName);
    if (it != Table().end()) Table().erase(it);
}

std::optional<std::string> ReadStaticString(std::string_view fullName) {
    auto it = Table().find(fullName);
    // A name registered with an empty getter reads as unknown, since calling an empty
    // std::function would throw.
    if (it == Table().end() || !it->second) return std::nullopt;
    return it->second();
}

std::string ExpandStaticStrings(std::string_view pattern) {
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        std::size_t open = pattern.find('{', i);
        if (open == std::string_view::npos) {
            out.append(pattern.substr(i));
            break;
        }
        out.append(pattern.substr(i, open - i));
        std::size_t close = pattern.find('}', open);
        if (close == std::string_view::npos)
            throw std::runtime_error("load path \"" + std::string(pattern) + "\": unmatched {");
        // For "a/{X.Y}/b", open is 2 and close is 6, so the name is the 3 characters from 3, and
        // scanning resumes at 7. Braces inside a value are not expanded, because only the pattern
        // is scanned.
        std::string_view name = pattern.substr(open + 1, close - open - 1);
        auto value = ReadStaticString(name);
        if (!value)
            throw std::runtime_error("load path \"" + std::string(pattern) + "\": no static property named " +
                                     std::string(name));
        out += *value;
        i = close + 1;
    }
    return out;
}

}  // namespace engine::catalog
