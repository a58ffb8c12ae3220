// The pack step: a line per bundle, the same bytes from the same input, one key made and then reused, a
// catalog the client accepts, and content descriptions that are refused with the reason.
#include <gtest/gtest.h>

#include "engine/catalog/catalog_file.h"
#include "engine/crypto/crypto.h"
#include "tests/engine/catalog/content_fixture.h"
#include "tests/engine/catalog/test_game.h"

using namespace testing_catalog;

namespace {

// The output folder varies while the key file stays the same for one `dir`, so two packs can be
// compared that share a key but not their output.
pack::Result PackGame(const testing_support::TempDir& dir, const fs::path& out,
                      std::vector<std::string>* lines = nullptr) {
    pack::Options o;
    o.gameDir = dir / "game";
    o.outDir = out;
    o.keyFile = dir / "keys/dev";
    // The callback keeps the pointer, so the vector has to live until Pack returns.
    if (lines) o.progress = [lines](const std::string& l) { lines->push_back(l); };
    return pack::Pack(o);
}

TEST(Pack, WritesSignedReproducibleContentWithALinePerBundle) {
    testing_support::TempDir dir;
    WriteTestGame(dir / "game");
    std::vector<std::string> lines;
    auto first = PackGame(dir, dir / "a", &lines);
    EXPECT_EQ(first.bundles, 2);
    // rfind with position 0 tests for a prefix: "bundle " in the middle of a line doesn't count.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("bundle ", 0) == 0; }),
              2);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("signing key") != l.npos; }),
        1);

    // Without this the key line of the first run would be counted again below, where none is
    // expected.
    lines.clear();
    auto second = PackGame(dir, dir / "b", &lines);
    EXPECT_EQ(second.publicKey, first.publicKey);  // the key is made once
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("signing key") != l.npos; }),
        0);
    std::string json = ReadText(dir / "a/catalog.json");
    // The catalog holds the size and SHA-256 of each bundle, so equal text also stands for equal
    // bundles.
    EXPECT_EQ(json, ReadText(dir / "b/catalog.json"));  // same input, same bundles and hashes

    auto catalog = engine::catalog::ParseCatalog(json, "catalog.json");
    for (auto& b : catalog.bundles) {
        std::string bytes = ReadText(dir / "a" / b.name);
        EXPECT_EQ(bytes.size(), b.size);
        EXPECT_EQ(engine::crypto::HexEncode(engine::crypto::Sha256(engine::crypto::AsBytes(bytes))),
                  b.sha256);
    }
    // An Ed25519 signature has 64 bytes, which Base64 writes as 22 groups of 4, or 88 characters.
    // The cut drops whatever follows them in the file.
    auto sig = engine::crypto::Base64Decode(ReadText(dir / "a/catalog.sig").substr(0, 88));
    auto key = engine::crypto::Base64Decode(first.publicKey);
    // The signature covers the exact bytes of catalog.json, so even a change of white space would
    // break it.
    EXPECT_TRUE(engine::crypto::Ed25519Verify(key, engine::crypto::AsBytes(json), sig));
    auto thing = std::find_if(catalog.assets.begin(), catalog.assets.end(),
                              [](auto& a) { return a.address == "prefabs/thing"; });
    // Has to stop the test on failure, since the next line dereferences the iterator.
    ASSERT_NE(thing, catalog.assets.end());
    EXPECT_EQ(thing->deps, std::vector<std::string>{"letters/a"});
    // The mask leaves just the read bit for others, which must be off because the file holds the
    // signing key.
    EXPECT_EQ(fs::status(dir / "keys/dev").permissions() & fs::perms::others_read, fs::perms::none);
}

TEST(Pack, RefusesBadContentDescriptions) {
    // Each expected text is a part of the message. A pattern that matches no file is refused like
    // a missing asset, and the prefab row fails through a reference inside p.json, not through
    // content.json itself.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"bundles": [{"name": "s", "assets": [{"file": "../x.txt", "type": "text"}]}]})",
         "must stay inside the game folder"},
        {R"({"bundles": [{"name": "s", "assets": [{"file": "x.txt", "type": "movie"}]}]})",
         "unknown type \"movie\""},
        {R"({"bundles": [{"name": "s", "assets": [{"file": "x.txt", "type": "text", "address": "a"}, {"file": "y.txt", "type": "text", "address": "a"}]}]})",
         "address \"a\" is used twice"},
        {R"({"bundles": [{"name": "s", "assets": [{"files": "none/*.lua", "type": "text"}]}]})",
         "\"none/*.lua\""},
        {R"({"bundles": [{"name": "s", "assets": [{"file": "p.json", "type": "prefab"}]}]})",
         "p.json: refers to \"text/gone\", which no asset of content.json provides"},
        {R"({"bundles": [{"name": "S p", "assets": []}]})", "names use a-z"},
    };
    for (auto& [desc, expected] : cases) {
        SCOPED_TRACE(desc);
        testing_support::TempDir dir;
        WriteText(dir / "game/content.json", desc);
        // These files are written for each case, so a refusal of x.txt, y.txt or p.json can't come
        // from the file being absent.
        WriteText(dir / "game/x.txt", "x");
        WriteText(dir / "game/y.txt", "y");
        WriteText(
            dir / "game/p.json",
            R"({"root": {"name": "P", "components": [{"type": "T", "fields": {"f": {"asset": "text/gone"}}}]}})");
        try {
            PackGame(dir, dir / "out");
            ADD_FAILURE() << "packed";
        } catch (const pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
        // The refusal must come before a catalog is written.
        EXPECT_FALSE(fs::exists(dir / "out/catalog.json"));
    }
}

}  // namespace
