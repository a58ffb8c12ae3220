/*
 * Serves Lua module sources from plain files and decides which source the script host asks for
 * them. DevLuaFileCache turns a module name into a relative path, DevTextFileCache checks and
 * reads it, and the bytes travel back through the SourceLoader held by the host. That loader
 * shares ownership of its source, so a source lives at least until its loader is replaced or
 * removed.
 */
#include "shell/script/text_file_cache.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "shell/script/lua_script_mgr.h"

namespace fs = std::filesystem;

namespace {

// The Loader callable that a source installs; its type lets Close() recognise its own.
struct SourceLoader {
    std::shared_ptr<ITextFileCache> source;
    std::optional<LuaScriptMgr::Bytes> operator()(const std::string& name) const {
        return source->LoadFileContent(name);
    }
};

LuaScriptMgr& Host() {
    if (!LuaScriptMgr::Instance) throw std::logic_error("a Lua source needs the script host (LuaScriptMgr)");
    return *LuaScriptMgr::Instance;
}

}  // namespace

void ITextFileCache::InstallAsLoader() {
    Host().SetLoader(SourceLoader{shared_from_this()});
}

void ITextFileCache::UninstallAsLoader() {
    LuaScriptMgr* host = LuaScriptMgr::Instance;
    if (!host) return;
    const auto* mine = host->Loader().target<SourceLoader>();
    if (!mine || mine->source.get() != this) return;            // another source has taken over since
    std::shared_ptr<ITextFileCache> keep = shared_from_this();  // the Loader may hold the last reference
    host->SetLoader({});
}

std::optional<ITextFileCache::Bytes> DevTextFileCache::LoadFileContent(const std::string& name) {
    if (m_DiskPath.empty() || name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    const fs::path rel = fs::path(name);
    if (rel.has_root_path()) return std::nullopt;
    // Folding comes before the test so that hidden climbs show at the front: "a/../../b" becomes
    // "../b" and is refused, while "a/../b" becomes "b" and passes.
    const fs::path norm = rel.lexically_normal();
    if (norm.empty() || *norm.begin() == "..") return std::nullopt;
    const fs::path full = fs::path(m_DiskPath) / norm;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + full.string());
    Bytes bytes(static_cast<std::size_t>(fs::file_size(full)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()))
        throw std::runtime_error("cannot read " + full.string());
    return bytes;
}

std::shared_ptr<DevLuaFileCache> DevLuaFileCache::Create(std::string diskPath) {
    // The shared pointer must own the object before InstallAsLoader runs, because
    // shared_from_this() throws std::bad_weak_ptr on an object without an owner.
    std::shared_ptr<DevLuaFileCache> source(new DevLuaFileCache(std::move(diskPath)));
    source->InstallAsLoader();
    return source;
}

std::optional<ITextFileCache::Bytes> DevLuaFileCache::LoadFileContent(const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '.') c = '/';
    path += ".lua";
    return DevTextFileCache::LoadFileContent(path);
}

void DevLuaFileCache::Close() {
    // The folder is cleared first: UninstallAsLoader may release the last reference as it returns,
    // so no member may be touched after it.
    DevTextFileCache::Close();
    UninstallAsLoader();
}

std::shared_ptr<DevLuaFileCache> InstallDevLuaFileCache(const std::string& folder) {
    return DevLuaFileCache::Create(folder);
}
