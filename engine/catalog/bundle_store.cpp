#include "engine/catalog/bundle_store.h"

#include <algorithm>
#include <set>
#include <utility>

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
            queue_.Post([this, key] { Download(key, true); });
        },
        [this, key](const std::string&) { Done(key, false); });
}

fs::path BundleStore::DownloadPart(const fs::path& file) {
    fs::path temp = file;
    temp += ".download";
    return http::PartFile(temp);
}

void BundleStore::StopDownloads() {
    if (!http_) return;
    for (auto& [key, b] : slots_)
        if (b.request) http_->Cancel(std::exchange(b.request, 0));
}

// The body goes to "<file>.download.part" while it arrives, becomes "<file>.download" when the answer is
// complete, and "<file>" only once it has passed its check. A try that breaks off keeps the part, and
// the next one asks for the rest only.
void BundleStore::Download(const std::string& key, bool mayResume) {
    auto& b = slots_.at(key);
    if (!http_) return Done(key, false);
    std::error_code ec;
    fs::create_directories(b.file.parent_path(), ec);
    fs::path temp = b.file;
    temp += ".download";
    const fs::path part = http::PartFile(temp);
    RemoveQuietly(temp);
    std::uint64_t have = 0;
    if (mayResume) {
        auto n = fs::file_size(part, ec);
        if (!ec) have = n;
    }
    if (have > b.info.size) {
        log::Warning("catalog: the part of bundle " + b.info.name +
                     " left by an earlier download is longer than "
                     "the bundle; downloading it whole");
        RemoveQuietly(part);
        have = 0;
    } else if (have > 0 && have == b.info.size) {
        // Everything arrived last time, but the answer was never finished: check what is there.
        fs::rename(part, temp, ec);
        if (!ec) return CheckDownload(key, true);
        RemoveQuietly(part);
        have = 0;
    }
    http::Request r;
    r.url = b.url;
    r.download = http::Download::File;
    r.file = temp;
    r.timeout = timeout_;
    // The catalog says how large the bundle is: an answer that goes past that is not the bundle, and
    // is stopped before it fills the disk.
    r.maxBodyBytes = std::max<std::uint64_t>(b.info.size, 1);
    r.keepPartial = true;
    r.resumeFrom = have;
    if (have > 0)
        log::Info("catalog: bundle " + b.info.name + ": going on from byte " + std::to_string(have) + " of " +
                  std::to_string(b.info.size));
    std::weak_ptr<int> alive = life_;
    b.request = http_->Send(std::move(r), [this, key, part, have, alive](const http::Response& res) {
        if (alive.expired()) return;
        auto& slot = slots_.at(key);
        slot.request = 0;
        if (res.result != http::Result::Success) {
            // The server will not go on from there (the range is past its file, or it answers another
            // one): the part is of no use.
            if (have > 0 && (res.status == 416 || res.failure == http::Failure::Unreadable)) {
                log::Warning("catalog: bundle " + slot.info.name + " cannot be continued from byte " +
                             std::to_string(have) + " (" + res.error + "); downloading it whole");
                RemoveQuietly(part);
                return Download(key, false);
            }
            std::string why =
                res.failure == http::Failure::TooLarge
                    ? "the answer is larger than the catalog's " + std::to_string(slot.info.size) + " bytes"
                : res.error.empty() ? "status " + std::to_string(res.status)
                                    : res.error;
            log::Error("catalog: download of bundle " + slot.info.name + " from " + slot.url +
                       " failed: " + why);
            return Done(key, false);
        }
        if (have > 0 && !res.resumed)
            log::Info("catalog: the server sent bundle " + slot.info.name + " whole instead of from byte " +
                      std::to_string(have));
        CheckDownload(key, res.resumed || have > 0);
    });
}

// `resumed`: the file was put together from an earlier try's part. When it fails its check, that part
// may have been the fault, and one fresh download follows.
void BundleStore::CheckDownload(const std::string& key, bool resumed) {
    auto& b = slots_.at(key);
    BundleInfo info = b.info;
    fs::path file = b.file;
    fs::path temp = file;
    temp += ".download";
    queue_.Work(
        [this, key, temp, info, file, resumed] {
            std::string why = CheckFile(temp, info);
            bool ok = why.empty();
            if (ok) {
                std::error_code ec;
                fs::rename(temp, file, ec);  // the one step that makes it look complete
                if (ec) {
                    RemoveQuietly(temp);
                    log::Error("catalog: cannot move bundle " + info.name +
                               " into the cache: " + ec.message());
                    return queue_.Post([this, key] { Done(key, false); });
                }
                return queue_.Post([this, key] { Done(key, true); });
            }
            RemoveQuietly(temp);
            if (resumed) {
                log::Warning("catalog: bundle " + info.name + " continued from an earlier download " + why +
                             "; downloading it whole");
                return queue_.Post([this, key] { Download(key, false); });
            }
            log::Error("catalog: downloaded bundle " + info.name + " " + why + "; not used");
            queue_.Post([this, key] { Done(key, false); });
        },
        [this, key, temp](const std::string&) {
            RemoveQuietly(temp);
            Done(key, false);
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
    // The parts of this catalog's bundles stay for their downloads to go on from.
    std::set<std::string> parts;
    for (auto& [key, b] : slots_)
        if (b.remote) parts.insert(DownloadPart(b.file).filename().string());
    auto next = std::make_shared<std::function<void()>>(std::move(then));
    queue_.Work(
        [this, dir, parts, next] {
            std::error_code ec;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                auto ext = it->path().extension().string();
                if (ext == ".download" || (ext == ".part" && !parts.count(it->path().filename().string())))
                    RemoveQuietly(it->path());
            }
            queue_.Post([next] { (*next)(); });
        },
        [next](const std::string&) { (*next)(); });
}

}  // namespace engine::catalog
