#include "engine/catalog/bundle_store.h"

#include "engine/catalog/cache_files.h"
#include "engine/catalog/catalog_queue.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "engine/http/http_client.h"

namespace engine::catalog {

namespace fs = std::filesystem;

namespace {

// Empty when the file has the catalog's size and hash, else why not.
std::string CheckFile(const fs::path& file, const BundleInfo& info) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) return "missing";
    if (size != info.size)
        return "size " + std::to_string(size) + " instead of " + std::to_string(info.size) + " bytes";
    auto bytes = ReadFile(file);
    if (!bytes) return "unreadable";
    if (crypto::HexEncode(crypto::Sha256(*bytes)) != info.sha256) return "fails its SHA-256 check";
    return {};
}

}  // namespace

BundleStore::BundleStore(CatalogQueue& queue, http::HttpClient* http,
                         std::chrono::milliseconds downloadTimeout)
    : queue_(queue), http_(http), timeout_(downloadTimeout) {}

void BundleStore::AddBuiltin(const BundleInfo& info, const fs::path& dir) {
    Slot slot;
    slot.info = info;
    slot.file = dir / info.name;
    slots_[Key(info.name, false)] = std::move(slot);
}

void BundleStore::AddRemote(const BundleInfo& info, const std::string& url, const fs::path& cacheDir) {
    Slot slot;
    slot.info = info;
    slot.remote = true;
    slot.url = url;
    slot.file = cacheDir / "bundles" / (info.sha256 + ".bundle");
    slots_[Key(info.name, true)] = std::move(slot);
}

void BundleStore::Ensure(const std::string& key, std::function<void(bool)> done) {
    auto& b = slots_.at(key);
    if (b.state == Slot::Ready) return done(true);
    b.waiters.push_back(std::move(done));
    if (b.state == Slot::Fetching) return;
    b.state = Slot::Fetching;
    BundleInfo info = b.info;
    fs::path file = b.file;
    bool remote = b.remote;
    queue_.Work(
        [this, key, info, file, remote] {
            std::string why = CheckFile(file, info);
            if (why.empty()) return queue_.Post([this, key] { Done(key, true); });
            if (!remote) {
                log::Error("catalog: bundle " + info.name + " " + why + "; not used");
                return queue_.Post([this, key] { Done(key, false); });
            }
            // A cached copy that no longer matches is never used; fetch it again.
            if (why != "missing") {
                log::Warning("catalog: cached bundle " + info.name + " " + why + "; downloading it again");
                RemoveQuietly(file);
            }
            queue_.Post([this, key] { Download(key); });
        },
        [this, key](const std::string&) { Done(key, false); });
}

void BundleStore::Download(const std::string& key) {
    auto& b = slots_.at(key);
    if (!http_) return Done(key, false);
    std::error_code ec;
    fs::create_directories(b.file.parent_path(), ec);
    fs::path temp = b.file;
    temp += ".download";
    RemoveQuietly(temp);
    http::Request r;
    r.url = b.url;
    r.download = http::Download::File;
    r.file = temp;
    r.timeout = timeout_;
    std::weak_ptr<int> alive = life_;
    http_->Send(std::move(r), [this, key, temp, alive](const http::Response& res) {
        if (alive.expired()) return;
        auto& slot = slots_.at(key);
        if (res.result != http::Result::Success) {
            fs::path part = temp;
            part += ".part";
            RemoveQuietly(temp);
            RemoveQuietly(part);
            log::Error("catalog: download of bundle " + slot.info.name + " from " + slot.url + " failed: " +
                       (res.error.empty() ? "status " + std::to_string(res.status) : res.error));
            return Done(key, false);
        }
        BundleInfo info = slot.info;
        fs::path file = slot.file;
        queue_.Work(
            [this, key, temp, info, file] {
                std::string why = CheckFile(temp, info);
                bool ok = why.empty();
                if (ok) {
                    std::error_code renameError;
                    fs::rename(temp, file, renameError);  // the one step that makes it look complete
                    if (renameError) {
                        ok = false;
                        log::Error("catalog: cannot move bundle " + info.name +
                                   " into the cache: " + renameError.message());
                    }
                } else {
                    log::Error("catalog: downloaded bundle " + info.name + " " + why + "; not used");
                }
                if (!ok) RemoveQuietly(temp);
                queue_.Post([this, key, ok] { Done(key, ok); });
            },
            [this, key, temp](const std::string&) {
                RemoveQuietly(temp);
                Done(key, false);
            });
    });
}

void BundleStore::Done(const std::string& key, bool ok) {
    auto& b = slots_.at(key);
    b.state = ok ? Slot::Ready : Slot::Failed;
    auto waiters = std::move(b.waiters);
    b.waiters.clear();
    for (auto& w : waiters) w(ok);
}

void BundleStore::CleanPartials(const fs::path& cacheDir, std::function<void()> then) {
    if (cacheDir.empty()) return then();
    fs::path dir = cacheDir / "bundles";
    auto next = std::make_shared<std::function<void()>>(std::move(then));
    queue_.Work(
        [this, dir, next] {
            std::error_code ec;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                auto ext = it->path().extension().string();
                if (ext == ".download" || ext == ".part") RemoveQuietly(it->path());
            }
            queue_.Post([next] { (*next)(); });
        },
        [next](const std::string&) { (*next)(); });
}

}  // namespace engine::catalog
