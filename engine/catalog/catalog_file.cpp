/*
 * Turns the JSON text of a catalog into a CatalogFile and writes one back as text. Parsing is all
 * or nothing: the first fault throws a CatalogError that names the source, so a caller never gets
 * a partly checked catalog. The order of the checks matters: bundles are read before the assets
 * that name them, dependencies are looked up once every address is known, and the search for
 * cycles comes last because it relies on that lookup. The writer makes no such checks; it leaves
 * out empty lists and empty bundle names, which the parser reads back as empty.
 */
#include "engine/catalog/catalog_file.h"

#include <map>
#include <set>

#include "engine/json/json.h"
#include "engine/json/writer.h"

namespace engine::catalog {
namespace {

// Marked noreturn because callers go on to use a pointer right after testing it and calling this.
[[noreturn]] void Fail(std::string_view source, const std::string& what) {
    throw CatalogError(std::string(source) + ": " + what);
}

// `required` is about the key being there, not about its text: "" passes, and callers that mind
// must test for it. An optional key that is present must still be a string.
std::string Str(const json::Value& obj, const char* key, std::string_view source, const std::string& where,
                bool required = true) {
    const json::Value* v = obj.Find(key);
    if (!v) {
        if (required) Fail(source, where + ": missing \"" + key + "\"");
        return {};
    }
    if (!v->IsString()) Fail(source, where + ": \"" + key + "\" must be a string");
    return v->AsString();
}

// A missing key gives an empty list, while a present value of another kind, null included, is
// refused.
std::vector<std::string> StrList(const json::Value& obj, const char* key, std::string_view source,
                                 const std::string& where) {
    std::vector<std::string> out;
    const json::Value* list = obj.Find(key);
    if (!list) return out;
    if (!list->IsArray()) Fail(source, where + ": \"" + key + "\" must be a list of strings");
    for (auto& v : list->elements()) {
        if (!v.IsString()) Fail(source, where + ": \"" + key + "\" must be a list of strings");
        out.push_back(v.AsString());
    }
    return out;
}

// Upper-case digits are refused, so a given hash has just one accepted spelling.
bool IsHex64(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Assets whose dependencies lead back to themselves would each wait for the other to load, forever. Every
// dependency is known to be listed. The walk keeps its own stack, so a long chain cannot exhaust the call
// stack.
void RefuseDependencyCycles(const CatalogFile& c, std::string_view source) {
    // The keys are views into the catalog's own strings, so the catalog must not change while the
    // maps are in use.
    std::map<std::string_view, const AssetInfo*> byAddress;
    for (auto& a : c.assets) byAddress[a.address] = &a;
    // Unseen has to stay first: looking up a new address in the map creates its state as zero.
    enum class State { Unseen, OnPath, Done };
    std::map<std::string_view, State> state;
    for (auto& start : c.assets) {
        if (state[start.address] != State::Unseen) continue;
        state[start.address] = State::OnPath;
        std::vector<std::pair<const AssetInfo*, std::size_t>> path{{&start, 0}};  // asset, next dependency
        while (!path.empty()) {
            const AssetInfo* a = path.back().first;
            // The position is advanced and both values copied before anything is pushed, since a
            // push may move the path's elements.
            std::size_t next = path.back().second++;
            // All dependencies were followed without coming back, so the asset is finished. Others
            // that need it later skip it, which keeps the walk short when many assets share a
            // dependency.
            if (next == a->deps.size()) {
                state[a->address] = State::Done;
                path.pop_back();
                continue;
            }
            const AssetInfo* d = byAddress.at(a->deps[next]);
            State& s = state[d->address];
            // Meeting an asset still on the path closes a loop. If a needs b and b needs a, the
            // walk puts a and b on the path, then finds a there again and reports a, needed by b.
            // An asset that needs itself is caught at its first step.
            if (s == State::OnPath)
                Fail(source, "asset \"" + d->address + "\": its dependencies lead back to it (\"" +
                                 a->address + "\" needs it)");
            if (s == State::Unseen) {
                s = State::OnPath;
                path.push_back({d, 0});
            }
        }
    }
}

}  // namespace

// The pointer leads into the bundles vector and is good only until that changes.
const BundleInfo* CatalogFile::FindBundle(std::string_view name) const {
    for (auto& b : bundles)
        if (b.name == name) return &b;
    return nullptr;
}

CatalogFile ParseCatalog(std::string_view text, std::string_view source) {
    json::Value doc;
    try {
        doc = json::Value::Parse(text);
    } catch (const json::ParseError& e) {
        Fail(source, "not JSON: " + e.reason() + " at " + e.Where());
    }
    if (!doc.IsObject()) Fail(source, "the catalog must be a JSON object");
    const json::Value* fmt = doc.Find("format");
    // Tested before anything else is read, so a catalog of another format gets this message and
    // not a complaint about some field.
    if (!fmt || fmt->ToInt32() != CatalogFile::kFormat)
        Fail(source, "unsupported catalog format (expected \"format\": " + std::to_string(CatalogFile::kFormat) +
                         ")");

    CatalogFile out;
    out.contentVersion = Str(doc, "contentVersion", source, "catalog", false);

    if (const json::Value* bundles = doc.Find("bundles")) {
        if (!bundles->IsArray()) Fail(source, "\"bundles\" must be a list");
        std::set<std::string> names;
        for (auto& b : bundles->elements()) {
            if (!b.IsObject()) Fail(source, "every bundle must be an object");
            BundleInfo info;
            info.name = Str(b, "name", source, "bundle");
            std::string where = "bundle \"" + info.name + "\"";
            // Bundle names become file names in the cache and parts of URLs: keep them plain.
            if (info.name.empty() || info.name.find_first_of("/\\") != std::string::npos ||
                info.name[0] == '.')
                Fail(source, where + ": the name must be a plain file name");
            const json::Value* size = b.Find("size");
            // The sign is tested only for a value held as Int, the one type for which AsInt64 is
            // asked here; other integer types go straight to AsUint64.
            if (!size || !size->IsInteger() || (size->type() == json::Type::Int && size->AsInt64() < 0))
                Fail(source, where + ": \"size\" must be a byte count");
            info.size = size->AsUint64();
            info.sha256 = Str(b, "sha256", source, where);
            if (!IsHex64(info.sha256)) Fail(source, where + ": \"sha256\" must be 64 lower-case hex digits");
            // Names must be unique because assets refer to bundles by name, and FindBundle would
            // only ever return the first.
            if (!names.insert(info.name).second) Fail(source, where + " is listed twice");
            out.bundles.push_back(std::move(info));
        }
    }

    const json::Value* assets = doc.Find("assets");
    if (!assets || !assets->IsArray()) Fail(source, "\"assets\" must be a list");
    std::set<std::string> addresses;
    for (auto& a : assets->elements()) {
        if (!a.IsObject()) Fail(source, "every asset must be an object");
        AssetInfo info;
        info.address = Str(a, "address", source, "asset");
        std::string where = "asset \"" + info.address + "\"";
        if (info.address.empty()) Fail(source, "an asset has an empty address");
        info.type = Str(a, "type", source, where);
        info.labels = StrList(a, "labels", source, where);
        info.bundle = Str(a, "bundle", source, where, false);
        info.entry = Str(a, "entry", source, where);
        info.deps = StrList(a, "deps", source, where);
        if (!info.bundle.empty() && !out.FindBundle(info.bundle))
            Fail(source, where + ": bundle \"" + info.bundle + "\" is not listed");
        // rfind from position 0 can match only at the start, so this is a prefix test:
        // "primitive:cube" passes without a bundle and "my primitive:cube" does not.
        if (info.bundle.empty() && info.entry.rfind("primitive:", 0) != 0)
            Fail(source, where + ": no bundle, and not a built-in primitive");
        if (!addresses.insert(info.address).second) Fail(source, where + " is listed twice");
        out.assets.push_back(std::move(info));
    }
    // A second pass, since an asset may need one that is listed after it.
    for (auto& a : out.assets)
        for (auto& d : a.deps)
            if (!addresses.count(d))
                Fail(source, "asset \"" + a.address + "\": needs \"" + d + "\", which is not listed");
    RefuseDependencyCycles(out, source);
    return out;
}

std::string WriteCatalog(const CatalogFile& c) {
    json::Writer w(json::Writer::Style::Pretty);
    auto list = [&](const char* key, const std::vector<std::string>& v) {
        if (v.empty()) return;
        w.Key(key);
        w.StartArray();
        for (auto& s : v) w.String(s);
        w.EndArray();
    };
    w.StartObject();
    w.Key("format"), w.Int64(CatalogFile::kFormat);
    w.Key("contentVersion"), w.String(c.contentVersion);
    w.Key("bundles");
    w.StartArray();
    for (auto& b : c.bundles) {
        w.StartObject();
        w.Key("name"), w.String(b.name);
        w.Key("size"), w.Uint64(b.size);
        w.Key("sha256"), w.String(b.sha256);
        w.EndObject();
    }
    w.EndArray();
    w.Key("assets");
    w.StartArray();
    for (auto& a : c.assets) {
        w.StartObject();
        w.Key("address"), w.String(a.address);
        w.Key("type"), w.String(a.type);
        list("labels", a.labels);
        // The comma joins key and value into one statement, so the condition covers both; split in
        // two, the value would be written without its key.
        if (!a.bundle.empty()) w.Key("bundle"), w.String(a.bundle);
        w.Key("entry"), w.String(a.entry);
        list("deps", a.deps);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.text() + "\n";
}

}  // namespace engine::catalog
