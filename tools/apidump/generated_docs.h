// The files of the repository made from the registrations: the reference part of docs/lua-api.md (all
// below its marker line; the hand-written part above it is kept) and docs/lua/vok.lua, the Lua
// language-server definitions.
#pragma once

#include <filesystem>
#include <string>

namespace engine::reflect {
class Registry;
}

namespace apidump {

class GeneratedDocs {
public:
    static constexpr const char* kReference = "docs/lua-api.md";
    static constexpr const char* kDefinitions = "docs/lua/vok.lua";
    // The line after which docs/lua-api.md is generated.
    static constexpr const char* kMarker =
        "<!-- Generated below by vok-api from the registrations: edit those, then run vok-api --write-docs. "
        "-->";

    // Reads the hand-written part of the reference under `root`; throws std::runtime_error when the file
    // or its marker is missing.
    GeneratedDocs(const engine::reflect::Registry& registry, const std::filesystem::path& root);

    void Write() const;
    // The files that differ from what the registrations make now ("docs/lua-api.md and ..."), or empty.
    std::string Stale() const;

private:
    std::filesystem::path root_;
    std::string reference_, definitions_;  // as they should be
};

}  // namespace apidump
