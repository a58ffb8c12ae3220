// A small game folder for catalog tests: three letters under one label, a prefab that needs one of them,
// and a scene holding the prefab twice.
#pragma once

#include "tests/engine/catalog/content_fixture.h"

namespace testing_catalog {

// Writes the source of a two-bundle game under the given folder: content.json first, then the
// files it names. Paths, addresses and component names are plain strings that must agree with each
// other and with TestTypes().
inline void WriteTestGame(const fs::path& game) {
    // The {name} part is filled per matched file, so letters/a.txt is loaded as letters/a.
    WriteText(game / "content.json", R"({
  "bundles": [
    { "name": "letters", "assets": [ { "files": "letters/*.txt", "type": "text", "labels": ["letters"], "address": "letters/{name}" } ] },
    { "name": "things", "assets": [
        { "file": "prefabs/thing.json", "type": "prefab", "address": "prefabs/thing" },
        { "file": "prefabs/broken.json", "type": "prefab", "address": "prefabs/broken" },
        { "file": "scenes/room.json", "type": "scene", "address": "scenes/room", "labels": ["rooms"] } ] }
  ]
})");
    WriteText(game / "letters/a.txt", "A");
    WriteText(game / "letters/b.txt", "B");
    WriteText(game / "letters/c.txt", "C");
    // The note sits in the other bundle, and the target names the root's own id.
    WriteText(game / "prefabs/thing.json", R"({"root": {"id": "t", "name": "Thing",
        "components": [{"type": "Spinner", "fields": {"speed": 3, "note": {"asset": "letters/a"}, "target": {"ref": "t"}}}],
        "children": [{"name": "Part"}]}})");
    // Spinner::speed is a float, so the text "fast" cannot fit it.
    WriteText(
        game / "prefabs/broken.json",
        R"({"root": {"name": "Broken", "components": [{"type": "Spinner", "fields": {"speed": "fast"}}]}})");
    WriteText(game / "scenes/room.json", R"({"name": "Room", "objects": [
        {"prefab": "prefabs/thing", "name": "One", "position": [1, 0, 0]},
        {"prefab": "prefabs/thing", "name": "Two", "position": [2, 0, 0]}]})");
}

}  // namespace testing_catalog
