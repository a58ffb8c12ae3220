#include "app/content_catalog.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "app/run_session.h"
#include "engine/anim/anim_assets.h"
#include "engine/catalog/catalog.h"
#include "engine/catalog/media_types.h"
#include "engine/core/log.h"
#include "shell/assets/addressable_url.h"

namespace fs = std::filesystem;

namespace {

// Why files cannot be written into `dir` (made when missing), or nothing when they can.
std::optional<std::string> UnwritableFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return ec.message();
    const fs::path probe = dir / ".write-check";
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out << "ok";
        if (!out.flush()) return std::string("a file cannot be written there");
    }
    fs::remove(probe, ec);
    return std::nullopt;
}

}  // namespace

OpenedContent OpenContentCatalog(ContentSettings s, engine::http::HttpClient& http, RunSession* session) {
    engine::catalog::RegisterMediaTypes();
    engine::anim::RegisterAnimationTypes();
    RemoteContent::AddressableURL::RegisterProperty();
    // Without a content server the catalog has no remote path to read from, and only built-in content loads.
    if (s.base.empty()) s.remoteLoadPath.clear();
    if (session) session->Content(s.base, s.remoteLoadPath, s.publicKey);
    if (!s.base.empty()) RemoteContent::AddressableURL::SetBaseAddress(s.base);

    OpenedContent opened;
    engine::catalog::CatalogOptions co;
    co.builtinDir = s.builtinDir;
    co.remoteLoadPath = s.remoteLoadPath;
    co.publicKey = s.publicKey;
    co.cacheDir = session ? session->ContentCache() : s.cacheDir;
    // Remote content is downloaded into the cache. Without a folder that takes files no download
    // could be kept, and the boot says so rather than wait for content that cannot arrive.
    if (!co.remoteLoadPath.empty()) {
        if (auto why = UnwritableFolder(co.cacheDir)) {
            engine::log::Error("cannot use the content cache " + co.cacheDir.string() + ": " + *why);
            opened.cacheUnusable = true;
        }
    }
    co.http = &http;
    // A recorded run and its replay take the content's results in the same frames.
    if (session) co.settleEachPoll = std::chrono::seconds(30);
    opened.catalog = std::make_unique<engine::catalog::AssetCatalog>(co);
    return opened;
}
