// Catalog files: what the pack tool writes reads back the same, and a catalog that lies about its bundles
// is refused with the reason; the cache's atomic writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/catalog/cache_files.h"
#include "engine/catalog/catalog_file.h"
#include "tests/support/temp_dir.h"

using namespace engine::catalog;

namespace {

// Catalogs are tested in both directions: one built in C++ is written, parsed and written again,
// and hand-written JSON with one fault each must be refused with a fitting message. The last test
// watches a file on disk while it is rewritten with equal and with different text. This hash has
// the form the parser asks for, 64 lower-case hex digits, and no bundle bytes are compared with it
// here.
const std::string kHash(64, 'a');

TEST(CatalogFile, RoundTrip) {
    CatalogFile c;
    c.contentVersion = "7";
    c.bundles.push_back({"b.bundle", 12, kHash});
    c.assets.push_back({"text/a", "text", {"L", "M"}, "b.bundle", "text/a.txt", {}});
    c.assets.push_back({"prefabs/p", "prefab", {}, "b.bundle", "prefabs/p.json", {"text/a"}});
    // A built-in primitive has an empty bundle name, the one kind of asset here that needs no
    // listed bundle.
    c.assets.push_back({"meshes/cube", "mesh", {}, "", "primitive:cube", {}});
    std::string json = WriteCatalog(c);
    // Equal text shows that parsing loses nothing that was written. A field the writer itself
    // dropped would be missing from both texts, so the checks below read fields directly.
    EXPECT_EQ(WriteCatalog(ParseCatalog(json, "x")), json);
    auto back = ParseCatalog(json, "x");
    EXPECT_EQ(back.assets[1].deps, std::vector<std::string>{"text/a"});
    EXPECT_EQ(back.assets[0].labels, (std::vector<std::string>{"L", "M"}));
}

TEST(CatalogFile, RefusesInconsistentCatalogs) {
    auto bundle = [](const std::string& name, const std::string& sha) {
        return R"({"name": ")" + name + R"(", "size": 3, "sha256": ")" + sha + R"("})";
    };
    // A well-formed bundle entry, so that a case using it fails for its own fault and not for its
    // bundle.
    const std::string ok = bundle("b.bundle", kHash);
    const std::pair<std::string, std::string> cases[] = {
        {R"({"format": 2, "assets": []})", "unsupported catalog format"},
        {R"({"format": 1, "bundles": [)" + bundle("b.bundle", "ABC") + R"(], "assets": []})",
         "64 lower-case hex"},
        {R"({"format": 1, "bundles": [)" + bundle("../b", kHash) + R"(], "assets": []})", "plain file name"},
        {R"({"format": 1, "bundles": [)" + ok + "," + ok + R"(], "assets": []})", "listed twice"},
        {R"({"format": 1, "assets": [{"address": "a", "type": "text", "bundle": "b.bundle", "entry": "a"}]})",
         "bundle \"b.bundle\" is not listed"},
        {R"({"format": 1, "bundles": [)" + ok +
             R"(], "assets": [{"address": "a", "type": "text", "bundle": "b.bundle", "entry": "a", "deps": ["z"]}]})",
         "needs \"z\", which is not listed"},
        {R"({"format": 1, "assets": [{"address": "a", "type": "text", "entry": "a.txt"}]})",
         "not a built-in primitive"},
        // Assets that wait for each other would never load.
        {R"({"format": 1, "bundles": [)" + ok +
             R"(], "assets": [{"address": "a", "type": "prefab", "bundle": "b.bundle", "entry": "a", "deps": ["a"]}]})",
         R"(asset "a": its dependencies lead back to it)"},
        {R"({"format": 1, "bundles": [)" + ok +
             R"(], "assets": [{"address": "a", "type": "text", "bundle": "b.bundle", "entry": "a", "deps": ["b"]},
                 {"address": "b", "type": "text", "bundle": "b.bundle", "entry": "b", "deps": ["c", "a"]},
                 {"address": "c", "type": "text", "bundle": "b.bundle", "entry": "c"}]})",
         R"(asset "a": its dependencies lead back to it ("b" needs it))"},
        // Nesting deep enough to exhaust the stack of a recursive parser.
        {R"({"format": 1, "assets": [], "contentVersion": )" + std::string(100000, '[') +
             std::string(100000, ']') + "}",
         "not JSON: nesting deeper than 512 levels at line 1"},
    };
    for (auto& [json, expected] : cases) {
        // The cut keeps the case with 200000 brackets from flooding the failure output.
        SCOPED_TRACE(json.substr(0, 300));
        try {
            ParseCatalog(json, "remote catalog");
            // This failure does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const CatalogError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
            // The name passed to the parser must open the message, so that a log tells which
            // catalog was refused.
            EXPECT_EQ(std::string(e.what()).rfind("remote catalog: ", 0), 0u);
        }
    }
}

// A write of what the file holds already leaves the file alone; anything else replaces it, a text of
// the same length included.
TEST(CacheFiles, WriteReplacesOnlyWhatDiffers) {
    testing_support::TempDir dir("cache-files");
    // The test does not create the folder "remote"; the first write has to.
    const std::filesystem::path file = dir / "remote" / "catalog.json";
    // Replacing a file by renaming another over it gives it a new inode, so an unchanged number
    // means the file was left alone. 0 stands for a missing file.
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    auto text = [&] {
        auto b = ReadFile(file);
        // An absent file gets its own text, since an empty file is one of the expected results
        // below.
        return b ? std::string(b->begin(), b->end()) : std::string("(missing)");
    };
    WriteFileAtomic(file, "abc");
    EXPECT_EQ(text(), "abc");
    const auto first = inode();
    WriteFileAtomic(file, "abc");
    EXPECT_EQ(inode(), first) << "an identical write replaced the file";
    // "abd" has the length of "abc", so comparing sizes would miss the change; the empty text
    // checks that a file can be emptied.
    for (const char* next : {"abd", "abcd", ""}) {
        WriteFileAtomic(file, next);
        EXPECT_EQ(text(), next);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "remote" / "catalog.json.tmp"));
}

}  // namespace
