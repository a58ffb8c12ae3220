#include "engine/catalog/catalog_file.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <map>
#include <set>

namespace engine::catalog {
namespace {

[[noreturn]] void Fail(std::string_view source, const std::string& what) {
    throw CatalogError(std::string(source) + ": " + what);
}

std::string Str(const rapidjson::Value& obj, const char* key, std::string_view source,
                const std::string& where, bool required = true) {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) {
        if (required) Fail(source, where + ": missing \"" + key + "\"");
        return {};
    }
    if (!it->value.IsString()) Fail(source, where + ": \"" + key + "\" must be a string");
    return {it->value.GetString(), it->value.GetStringLength()};
}

std::vector<std::string> StrList(const rapidjson::Value& obj, const char* key, std::string_view source,
                                 const std::string& where) {
    std::vector<std::string> out;
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) return out;
    if (!it->value.IsArray()) Fail(source, where + ": \"" + key + "\" must be a list of strings");
    for (auto& v : it->value.GetArray()) {
        if (!v.IsString()) Fail(source, where + ": \"" + key + "\" must be a list of strings");
        out.emplace_back(v.GetString(), v.GetStringLength());
    }
    return out;
}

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
    std::map<std::string_view, const AssetInfo*> byAddress;
    for (auto& a : c.assets) byAddress[a.address] = &a;
    enum class State { Unseen, OnPath, Done };
    std::map<std::string_view, State> state;
    for (auto& start : c.assets) {
        if (state[start.address] != State::Unseen) continue;
        state[start.address] = State::OnPath;
        std::vector<std::pair<const AssetInfo*, std::size_t>> path{{&start, 0}};  // asset, next dependency
        while (!path.empty()) {
            const AssetInfo* a = path.back().first;
            std::size_t next = path.back().second++;
            if (next == a->deps.size()) {
                state[a->address] = State::Done;
                path.pop_back();
                continue;
            }
            const AssetInfo* d = byAddress.at(a->deps[next]);
            State& s = state[d->address];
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

const BundleInfo* CatalogFile::FindBundle(std::string_view name) const {
    for (auto& b : bundles)
        if (b.name == name) return &b;
    return nullptr;
}

CatalogFile ParseCatalog(std::string_view json, std::string_view source) {
    rapidjson::Document doc;
    // Iterative: a deeply nested file must not exhaust the call stack (nothing below recurses).
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError())
        Fail(source, std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                         " at offset " + std::to_string(doc.GetErrorOffset()));
    if (!doc.IsObject()) Fail(source, "the catalog must be a JSON object");
    auto fmt = doc.FindMember("format");
    if (fmt == doc.MemberEnd() || !fmt->value.IsInt() || fmt->value.GetInt() != CatalogFile::kFormat)
        Fail(source, "unsupported catalog format (expected \"format\": " +
                         std::to_string(CatalogFile::kFormat) + ")");

    CatalogFile out;
    out.contentVersion = Str(doc, "contentVersion", source, "catalog", false);

    auto bundles = doc.FindMember("bundles");
    if (bundles != doc.MemberEnd()) {
        if (!bundles->value.IsArray()) Fail(source, "\"bundles\" must be a list");
        std::set<std::string> names;
        for (auto& b : bundles->value.GetArray()) {
            if (!b.IsObject()) Fail(source, "every bundle must be an object");
            BundleInfo info;
            info.name = Str(b, "name", source, "bundle");
            std::string where = "bundle \"" + info.name + "\"";
            // Bundle names become file names in the cache and parts of URLs: keep them plain.
            if (info.name.empty() || info.name.find_first_of("/\\") != std::string::npos ||
                info.name[0] == '.')
                Fail(source, where + ": the name must be a plain file name");
            auto size = b.FindMember("size");
            if (size == b.MemberEnd() || !size->value.IsUint64())
                Fail(source, where + ": \"size\" must be a byte count");
            info.size = size->value.GetUint64();
            info.sha256 = Str(b, "sha256", source, where);
            if (!IsHex64(info.sha256)) Fail(source, where + ": \"sha256\" must be 64 lower-case hex digits");
            if (!names.insert(info.name).second) Fail(source, where + " is listed twice");
            out.bundles.push_back(std::move(info));
        }
    }

    auto assets = doc.FindMember("assets");
    if (assets == doc.MemberEnd() || !assets->value.IsArray()) Fail(source, "\"assets\" must be a list");
    std::set<std::string> addresses;
    for (auto& a : assets->value.GetArray()) {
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
        if (info.bundle.empty() && info.entry.rfind("primitive:", 0) != 0)
            Fail(source, where + ": no bundle, and not a built-in primitive");
        if (!addresses.insert(info.address).second) Fail(source, where + " is listed twice");
        out.assets.push_back(std::move(info));
    }
    for (auto& a : out.assets)
        for (auto& d : a.deps)
            if (!addresses.count(d))
                Fail(source, "asset \"" + a.address + "\": needs \"" + d + "\", which is not listed");
    RefuseDependencyCycles(out, source);
    return out;
}

std::string WriteCatalog(const CatalogFile& c) {
    rapidjson::StringBuffer buf;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.SetIndent(' ', 2);
    auto str = [&](const std::string& s) { w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size())); };
    auto list = [&](const char* key, const std::vector<std::string>& v) {
        if (v.empty()) return;
        w.Key(key);
        w.StartArray();
        for (auto& s : v) str(s);
        w.EndArray();
    };
    w.StartObject();
    w.Key("format"), w.Int(CatalogFile::kFormat);
    w.Key("contentVersion"), str(c.contentVersion);
    w.Key("bundles");
    w.StartArray();
    for (auto& b : c.bundles) {
        w.StartObject();
        w.Key("name"), str(b.name);
        w.Key("size"), w.Uint64(b.size);
        w.Key("sha256"), str(b.sha256);
        w.EndObject();
    }
    w.EndArray();
    w.Key("assets");
    w.StartArray();
    for (auto& a : c.assets) {
        w.StartObject();
        w.Key("address"), str(a.address);
        w.Key("type"), str(a.type);
        list("labels", a.labels);
        if (!a.bundle.empty()) w.Key("bundle"), str(a.bundle);
        w.Key("entry"), str(a.entry);
        list("deps", a.deps);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize()) + "\n";
}

}  // namespace engine::catalog
