/*
 * Turns content.json into bundle files and a signed catalog. Pack first gathers a Plan in memory:
 * AddBundle and AddBuiltins fill its asset list, and each bundled file is read, searched for the
 * addresses it refers to and handed to its bundle's writer. References and animation content are
 * checked once the plan is complete, because an asset may refer to one listed later. Only then are
 * bundles written, which puts their final names and hashes into the catalog; signing follows, and
 * old bundles are removed last. Problems are reported by throwing, which stops the pack at the
 * first one.
 */
#include "tools/pack/pack.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

#include "engine/catalog/bundle.h"
#include "engine/catalog/catalog_file.h"
#include "engine/catalog/object_tree.h"
#include "engine/crypto/crypto.h"
#include "tools/pack/anim_content.h"

namespace pack {

namespace fs = std::filesystem;
using engine::catalog::AssetInfo;
using engine::catalog::BundleInfo;
using engine::catalog::Bytes;
using engine::catalog::CatalogFile;

namespace {

Bytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw PackError("cannot read " + p.string());
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes beside the target and renames over it, so a reader finds the old file or the new one but
// not a half-written one. The inner scope closes the stream before the rename.
void WriteAll(const fs::path& p, std::string_view text) {
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) throw PackError("cannot write " + tmp.string());
    }
    fs::rename(tmp, p);
}

std::string Generic(const fs::path& p) {
    return p.generic_string();
}

// "lua/*.lua": the files of one folder whose names match a pattern with one "*".
std::vector<std::string> Glob(const fs::path& gameDir, const std::string& pattern) {
    auto slash = pattern.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash);
    std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    auto star = name.find('*');
    if (star == std::string::npos || name.find('*', star + 1) != std::string::npos ||
        dir.find('*') != std::string::npos)
        throw PackError("pattern \"" + pattern + "\": one \"*\" in the file name only");
    std::string head = name.substr(0, star), tail = name.substr(star + 1);
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(gameDir / dir, ec)) {
        if (!e.is_regular_file()) continue;
        std::string f = e.path().filename().string();
        // The length test keeps head and tail from matching the same characters: for "ab*ba" the
        // name "aba" starts and ends correctly but has 3 characters where 4 are needed.
        if (f.size() >= head.size() + tail.size() && f.compare(0, head.size(), head) == 0 &&
            f.compare(f.size() - tail.size(), tail.size(), tail) == 0)
            out.push_back(dir.empty() ? f : dir + "/" + f);
    }
    if (ec) throw PackError("pattern \"" + pattern + "\": cannot list " + (gameDir / dir).string());
    // Directory order is unspecified, so sorting keeps the order of catalog assets and of files
    // given to the bundle writer the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Fills an address template from a file's relative path. For "art/hero.png", {name} gives "hero",
// {path} gives "art/hero" and {file} gives "art/hero.png". Only the last extension is cut, so
// {name} of "a.tar.gz" is "a.tar". A template without placeholders comes back as it is.
std::string Expand(std::string tpl, const std::string& rel) {
    fs::path p(rel);
    std::string stem = p.stem().string();
    std::string noExt = Generic(p.parent_path() / p.stem());
    if (!p.has_parent_path()) noExt = stem;
    auto replace = [&](const std::string& key, const std::string& value) {
        for (std::size_t at; (at = tpl.find(key)) != std::string::npos;) tpl.replace(at, key.size(), value);
    };
    replace("{name}", stem);
    replace("{path}", noExt);
    replace("{file}", rel);
    return tpl;
}

// A missing key gives an empty list, while a key with any other shape than a list of strings is
// refused, null included.
std::vector<std::string> Strings(const rapidjson::Value& v, const char* key, const std::string& where) {
    std::vector<std::string> out;
    auto it = v.FindMember(key);
    if (it == v.MemberEnd()) return out;
    if (!it->value.IsArray()) throw PackError(where + ": \"" + key + "\" must be a list of strings");
    for (auto& s : it->value.GetArray()) {
        if (!s.IsString()) throw PackError(where + ": \"" + key + "\" must be a list of strings");
        out.emplace_back(s.GetString());
    }
    return out;
}

// An optional key that is missing gives "", so callers cannot tell it from an empty string in the
// file. A required key may still be empty; callers that mind test for that themselves, as
// AddBundle does for names.
std::string Str(const rapidjson::Value& v, const char* key, const std::string& where, bool required) {
    auto it = v.FindMember(key);
    if (it == v.MemberEnd()) {
        if (required) throw PackError(where + ": missing \"" + key + "\"");
        return {};
    }
    if (!it->value.IsString()) throw PackError(where + ": \"" + key + "\" must be a string");
    return it->value.GetString();
}

// ---------------------------------------------------------------- asset kinds

// The addresses a file refers to: what it needs loaded before it.
using DepsReader = std::vector<std::string> (*)(const AssetInfo& a, const Bytes& bytes);

std::vector<std::string> ObjectTreeDeps(const AssetInfo& a, const Bytes& bytes) {
    using engine::catalog::ObjectTree;
    // The parser's own exceptions become PackError with the same text. Anything that is not a
    // prefab is parsed as a scene, which fits as kKinds uses this function for those two types
    // only.
    try {
        return ObjectTree::Parse(bytes, a.entry,
                                 a.type == "prefab" ? ObjectTree::Kind::Prefab : ObjectTree::Kind::Scene)
            ->addresses();
    } catch (const std::exception& e) {
        throw PackError(e.what());
    }
}

std::vector<std::string> MaterialDeps(const AssetInfo& a, const Bytes& bytes) {
    std::vector<std::string> out;
    rapidjson::Document doc;
    doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (doc.HasParseError() || !doc.IsObject()) throw PackError(a.entry + ": not a JSON object");
    // Collects the "asset" string of each property that is an object: {"properties": {"base":
    // {"asset": "art/wood"}, "gloss": 0.5}} gives "art/wood". Other properties are passed over,
    // and a material without "properties" refers to nothing.
    if (auto it = doc.FindMember("properties"); it != doc.MemberEnd() && it->value.IsObject())
        for (auto& m : it->value.GetObject())
            if (m.value.IsObject() && m.value.HasMember("asset") && m.value["asset"].IsString())
                out.emplace_back(m.value["asset"].GetString());
    return out;
}

// Every kind of asset content.json may name, with what pack reads from its files. A new kind is one
// more row (and its loader in the client).
struct AssetKind {
    std::string_view type;
    DepsReader deps;  // null: a file of this kind refers to nothing
};
// Clips have no reader although they may name a target: the target is checked in
// AnimationContent::Check but does not become a dependency in the catalog.
constexpr AssetKind kKinds[] = {
    {"text", nullptr},           {"texture", nullptr},        {"audio", nullptr},
    {"mesh", nullptr},           {"material", &MaterialDeps}, {"font", nullptr},
    {"prefab", &ObjectTreeDeps}, {"scene", &ObjectTreeDeps},
    {"model", nullptr},          {"clip", nullptr},           {"controller", &AnimationContent::Dependencies},
    {"skeleton", &AnimationContent::Dependencies},
};

// Null means an unknown type. Plan::AddAsset refuses such an asset, while DepsOf just reports no
// references.
const AssetKind* FindKind(std::string_view type) {
    for (const AssetKind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// Runs before AddAsset has checked the type, so it has to cope with an unknown kind. The empty
// result does no harm, as the asset is refused a few steps later.
std::vector<std::string> DepsOf(const AssetInfo& a, const Bytes& bytes) {
    const AssetKind* kind = FindKind(a.type);
    return kind && kind->deps ? kind->deps(a, bytes) : std::vector<std::string>{};
}

// ---------------------------------------------------------------- the plan

void Say(const Options& o, const std::string& line) {
    if (o.progress) o.progress(line);
}

rapidjson::Document ReadDescription(const fs::path& gameDir) {
    auto bytes = ReadAll(gameDir / "content.json");
    rapidjson::Document desc;
    desc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (desc.HasParseError())
        throw PackError(
            "content.json: not JSON: " + std::string(rapidjson::GetParseError_En(desc.GetParseError())) +
            " at offset " + std::to_string(desc.GetErrorOffset()));
    // Pack indexes desc["bundles"] without a test of its own and relies on this one. The optional
    // "builtin" list is checked in AddBuiltins.
    if (!desc.IsObject() || !desc.HasMember("bundles") || !desc["bundles"].IsArray())
        throw PackError("content.json: needs a \"bundles\" list");
    return desc;
}

// What goes into the catalog, gathered before anything is written: every asset in the order
// content.json lists it, and the bundles with their files.
struct Plan {
    // A bundle while it is being gathered. It refers to its assets by index because catalog.assets
    // keeps growing, which would invalidate pointers; assets are only appended, so an index stays
    // right.
    struct Bundle {
        std::string name;
        engine::catalog::BundleWriter writer;
        std::vector<std::size_t> assets;  // indexes into catalog.assets
    };
    CatalogFile catalog;
    std::vector<Bundle> bundles;
    // Addresses are shared by all bundles and the built-ins, so one may be used only once in the
    // whole catalog.
    std::set<std::string> addresses, bundleNames;
    AnimationContent animation;  // checked once every asset is known

    // The one way into catalog.assets, for bundled and built-in assets alike. It returns the new
    // asset's index, which WriteBundles later uses to fill in the bundle's file name.
    std::size_t AddAsset(AssetInfo a, const std::string& where) {
        if (!FindKind(a.type)) throw PackError(where + ": unknown type \"" + a.type + "\"");
        if (a.address.empty()) throw PackError(where + ": empty address");
        if (!addresses.insert(a.address).second)
            throw PackError(where + ": address \"" + a.address + "\" is used twice");
        catalog.assets.push_back(std::move(a));
        return catalog.assets.size() - 1;
    }
};

// The files one asset entry of a bundle names: `file`, then what the pattern `files` matches.
std::vector<std::string> FilesOf(const std::string& file, const std::string& files, const fs::path& gameDir,
                                 const std::string& where) {
    // Duplicates are kept: a file named in "file" that "files" matches too appears twice, gets the
    // same address both times and is refused by AddAsset.
    std::vector<std::string> rels;
    if (!file.empty()) rels.push_back(file);
    if (!files.empty()) {
        auto found = Glob(gameDir, files);
        if (found.empty()) throw PackError(where + ": \"" + files + "\" matches no file");
        rels.insert(rels.end(), found.begin(), found.end());
    }
    if (rels.empty()) throw PackError(where + ": an asset needs \"file\" or \"files\"");
    return rels;
}

// One asset entry of a bundle: an asset for each of its files, each file added to the bundle.
void AddAssetEntry(const rapidjson::Value& a, const fs::path& gameDir, const std::string& where,
                   Plan::Bundle& bundle, Plan& plan) {
    if (!a.IsObject()) throw PackError(where + ": every asset must be an object");
    std::string type = Str(a, "type", where, true);
    auto labels = Strings(a, "labels", where);
    std::string file = Str(a, "file", where, false), files = Str(a, "files", where, false);
    std::string addressTpl = Str(a, "address", where, false);
    std::string generate = Str(a, "generate", where, false);  // made by code, not read
    // With "generate" set, "file" and "files" are not used, and the generated name takes the place
    // of a relative path in the steps below.
    auto rels = generate.empty() ? FilesOf(file, files, gameDir, where) : std::vector<std::string>{generate};
    for (auto& rel : rels) {
        // Tests the text, not the resolved path, so a name such as "a..b.png" is refused as well.
        if (rel.find("..") != std::string::npos || fs::path(rel).is_absolute())
            throw PackError(where + ": \"" + rel + "\" must stay inside the game folder");
        AssetInfo info;
        // Without a template the address is the path without its extension. "art/hero.png" and
        // "art/hero.json" both become "art/hero", so one of them needs a template of its own. A
        // fixed address works for a single file only, since a second one would repeat it.
        info.address = Expand(addressTpl.empty() ? "{path}" : addressTpl, rel);
        info.type = type;
        info.labels = labels;
        info.bundle = bundle.name;  // replaced by the file name once the bundle is written
        info.entry = rel;
        auto bytes = rel == generate ? AnimationContent::Generated(rel, where) : ReadAll(gameDir / rel);
        // Type and entry must be set by now: the type picks the reader and the entry names the
        // file in its errors.
        info.deps = DepsOf(info, bytes);
        // Has to come before the next two lines, which move info and bytes away.
        plan.animation.Add(info, bytes);
        bundle.assets.push_back(plan.AddAsset(std::move(info), where + ": " + rel));
        bundle.writer.Add(rel, std::move(bytes));
    }
}

void AddBundle(const rapidjson::Value& b, const fs::path& gameDir, Plan& plan) {
    if (!b.IsObject()) throw PackError("content.json: every bundle must be an object");
    Plan::Bundle bundle;
    bundle.name = Str(b, "name", "content.json: bundle", true);
    std::string where = "content.json: bundle \"" + bundle.name + "\"";
    // The name becomes part of a file name in WriteBundles, which is why the character set is this
    // narrow.
    if (bundle.name.empty() ||
        bundle.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
        throw PackError(where + ": names use a-z, 0-9, \"_\" and \"-\"");
    if (!plan.bundleNames.insert(bundle.name).second) throw PackError(where + " is listed twice");
    if (!b.HasMember("assets") || !b["assets"].IsArray())
        throw PackError(where + ": needs an \"assets\" list");
    for (auto& a : b["assets"].GetArray()) AddAssetEntry(a, gameDir, where, bundle, plan);
    // Added only after its entries are complete. Its assets are already in the catalog, and their
    // indexes move along with the bundle.
    plan.bundles.push_back(std::move(bundle));
}

// The client's built-in meshes: assets without a bundle.
void AddBuiltins(const rapidjson::Document& desc, Plan& plan) {
    auto it = desc.FindMember("builtin");
    if (it == desc.MemberEnd()) return;
    if (!it->value.IsArray()) throw PackError("content.json: \"builtin\" must be a list");
    for (auto& a : it->value.GetArray()) {
        AssetInfo info;
        info.address = Str(a, "address", "content.json: builtin", true);
        info.type = Str(a, "type", "content.json: builtin", true);
        info.labels = Strings(a, "labels", "content.json: builtin");
        // The prefix stands where a bundled asset has its file path: "cube" gives
        // "primitive:cube". The bundle field is left unset, and no file is read, so a built-in has
        // no dependencies and is not passed to plan.animation.
        info.entry =
            "primitive:" + Str(a, "primitive", "content.json: builtin \"" + info.address + "\"", true);
        plan.AddAsset(std::move(info), "content.json: builtin");
    }
}

// Needs the whole plan, built-ins included: a prefab in the first bundle may refer to a material
// in the last one or to a built-in mesh.
void CheckReferences(const Plan& plan) {
    for (auto& a : plan.catalog.assets)
        for (auto& d : a.deps)
            if (!plan.addresses.count(d))
                throw PackError(a.entry + ": refers to \"" + d +
                                "\", which no asset of content.json provides");
}

// ---------------------------------------------------------------- writing

// Writes each bundle under a name that carries its hash and records it in the catalog; returns the
// file names written.
std::set<std::string> WriteBundles(Plan& plan, const Options& o) {
    // The first step that touches the output folder, so content refused by the earlier checks
    // leaves an existing pack as it was.
    fs::create_directories(o.outDir);
    std::set<std::string> written;
    for (auto& pb : plan.bundles) {
        if (pb.writer.size() == 0) throw PackError("bundle \"" + pb.name + "\" holds no files");
        // The final name depends on the hash of the finished file, so the bundle is first written
        // under a temporary one. Its extension is ".new", which RemoveStaleBundles does not match.
        fs::path tmp = o.outDir / (pb.name + ".bundle.new");
        pb.writer.Write(tmp);
        auto bytes = ReadAll(tmp);
        // SHA-256 gives 64 hex digits. The first 16 go into the file name, as in "ui_" plus 16
        // digits plus ".bundle", and the full hash is recorded in the catalog.
        std::string sha = engine::crypto::HexEncode(engine::crypto::Sha256(bytes));
        // The hash in the name keeps a changed bundle from ever being mistaken for the old one by a cache
        // between the client and the server.
        std::string fileName = pb.name + "_" + sha.substr(0, 16) + ".bundle";
        // A bundle with unchanged bytes gets the same name again and replaces its equal.
        fs::rename(tmp, o.outDir / fileName);
        written.insert(fileName);
        plan.catalog.bundles.push_back(BundleInfo{fileName, bytes.size(), sha});
        // Until here the field held the plain bundle name. The catalog must not be serialized
        // before this loop has finished.
        for (auto i : pb.assets) plan.catalog.assets[i].bundle = fileName;
        Say(o, "bundle " + fileName + ": " + std::to_string(pb.assets.size()) + " assets, " +
                   std::to_string(bytes.size()) + " bytes");
    }
    return written;
}

// Signs the catalog and writes the signature, the public key and the catalog; returns the public key.
std::string SignAndWriteCatalog(const CatalogFile& catalog, const Options& o) {
    bool created = false;
    // A missing key file is created here, near the end, so a pack that fails its content checks
    // makes no key.
    std::string key = LoadOrCreateKey(o.keyFile, &created);
    if (created) Say(o, "made a development signing key: " + o.keyFile.string());
    auto seed = engine::crypto::Base64Decode(key);
    std::string json = engine::catalog::WriteCatalog(catalog);
    // Check what we wrote with the reader the client uses.
    engine::catalog::ParseCatalog(json, "catalog.json");
    // Signs the exact bytes of json that are written below. Formatting the text again or adding a
    // newline in between would make the signature fail.
    auto sig = engine::crypto::Ed25519Sign(seed, engine::crypto::AsBytes(json));
    std::string publicKey = engine::crypto::Base64Encode(engine::crypto::Ed25519PublicFromPrivate(seed));
    // The catalog goes last, after its signature: a reader never sees a new catalog with an old signature
    // passing, and an old catalog with a new signature fails its check rather than loading stale data.
    WriteAll(o.outDir / engine::catalog::kSignatureFileName, engine::crypto::Base64Encode(sig) + "\n");
    WriteAll(o.outDir / "catalog.pub", publicKey + "\n");
    WriteAll(o.outDir / engine::catalog::kCatalogFileName, json);
    return publicKey;
}

// Bundles of earlier packs that the new catalog no longer names.
void RemoveStaleBundles(const fs::path& outDir, const std::set<std::string>& written) {
    // Must run after the new catalog is in place, since the previous catalog still names the old
    // bundles until then. Looks at outDir itself, not at subfolders, and leaves files with other
    // extensions alone.
    for (auto& e : fs::directory_iterator(outDir))
        if (e.path().extension() == ".bundle" && !written.count(e.path().filename().string()))
            fs::remove(e.path());
}

}  // namespace

std::string LoadOrCreateKey(const fs::path& file, bool* created) {
    if (created) *created = false;
    // An existing file is used or refused but not replaced, because a new key would change the
    // public key that clients check the catalog with.
    if (fs::exists(file)) {
        auto bytes = ReadAll(file);
        std::string text(bytes.begin(), bytes.end());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        auto seed = engine::crypto::Base64Decode(text);
        // An Ed25519 seed is 32 bytes, which Base64 writes as 44 characters. Line ends were cut
        // off above because the file is written with a newline.
        if (seed.size() != 32) throw PackError(file.string() + ": not a signing key");
        return text;
    }
    auto kp = engine::crypto::Ed25519Generate();
    // Returns the same text that a later run reads back from the file, so the first pack and the
    // following ones sign with one key.
    std::string text = engine::crypto::Base64Encode(kp.privateKey);
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    WriteAll(file, text + "\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    if (created) *created = true;
    return text;
}

Result Pack(const Options& o) {
    const rapidjson::Document desc = ReadDescription(o.gameDir);
    Plan plan;
    plan.catalog.contentVersion = o.contentVersion;
    for (auto& b : desc["bundles"].GetArray()) AddBundle(b, o.gameDir, plan);
    AddBuiltins(desc, plan);
    CheckReferences(plan);
    plan.animation.Check();

    // Everything above works in memory; from here on files change. The order matters: bundles
    // first, as the catalog needs their names and hashes, then the catalog, then the removal of
    // bundles it no longer names.
    const std::set<std::string> written = WriteBundles(plan, o);
    Result r;
    r.publicKey = SignAndWriteCatalog(plan.catalog, o);
    RemoveStaleBundles(o.outDir, written);
    r.bundles = static_cast<int>(plan.catalog.bundles.size());
    // Counts built-ins too, so the total can be higher than the sum of the assets reported for
    // each bundle.
    r.assets = static_cast<int>(plan.catalog.assets.size());
    Say(o, "catalog: " + std::to_string(r.assets) + " assets in " + std::to_string(r.bundles) +
               " bundles, signed");
    return r;
}

}  // namespace pack
