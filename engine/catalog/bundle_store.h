// The catalog's bundles: where each one is (the built-in folder, or the cache for a remote one), and
// making it available: checking a file against the catalog's size and SHA-256, downloading a remote
// bundle that is missing or fails its check (never more bytes than the catalog gives it, and going on
// from where an earlier try stopped), and moving a download into the cache only once it has passed.
// Main thread, except the jobs it gives the workers.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/catalog/bundle.h"
#include "engine/catalog/catalog_file.h"

namespace engine::http {
class HttpClient;
}

namespace engine::catalog {

class CatalogQueue;

// An open bundle, shared by the reads of every frame; opened by the first read that needs it.
struct OpenBundle {
    std::mutex mu;
    std::unique_ptr<Bundle> bundle;
};

class BundleStore {
public:
    // `http` may be null: then remote bundles that are not cached are not available.
    BundleStore(CatalogQueue& queue, http::HttpClient* http, std::chrono::milliseconds downloadTimeout);
    BundleStore(const BundleStore&) = delete;
    BundleStore& operator=(const BundleStore&) = delete;

    // Keys are "b:<name>" for built-in bundles and "r:<name>" for remote ones.
    static std::string Key(const std::string& name, bool remote) { return (remote ? "r:" : "b:") + name; }
    // A built-in bundle in `dir`, or a remote one at `url` cached under `cacheDir`.
    void AddBuiltin(const BundleInfo& info, const std::filesystem::path& dir);
    void AddRemote(const BundleInfo& info, const std::string& url, const std::filesystem::path& cacheDir);
    bool Has(const std::string& key) const { return slots_.count(key) > 0; }

    // Calls `done` on the main thread once the bundle is checked (downloaded first when it must be):
    // true when it can be read. Never inside this call unless the bundle is ready already.
    void Ensure(const std::string& key, std::function<void(bool)> done);

    const BundleInfo& info(const std::string& key) const { return slots_.at(key).info; }
    bool IsRemote(const std::string& key) const { return slots_.at(key).remote; }
    bool IsReady(const std::string& key) const { return slots_.at(key).state == Slot::Ready; }
    const std::filesystem::path& file(const std::string& key) const { return slots_.at(key).file; }
    const std::shared_ptr<OpenBundle>& open(const std::string& key) const { return slots_.at(key).open; }

    // Removes what earlier runs left in `cacheDir` that no download of this catalog can go on from
    // (finished downloads that were never checked, the parts of bundles it does not list), then runs
    // `then` on the main thread. Nothing may be downloaded meanwhile.
    void CleanPartials(const std::filesystem::path& cacheDir, std::function<void()> then);

    // Stops the downloads still running (before the client goes); what they received stays for the
    // next start to go on from.
    void StopDownloads();

    // Where a download of the bundle cached as `file` keeps what it has received so far.
    static std::filesystem::path DownloadPart(const std::filesystem::path& file);

private:
    struct Slot {
        BundleInfo info;
        bool remote = false;
        std::string url;
        std::filesystem::path file;
        enum State { Idle, Fetching, Ready, Failed } state = Idle;
        std::vector<std::function<void(bool)>> waiters;
        std::shared_ptr<OpenBundle> open = std::make_shared<OpenBundle>();
        std::uint64_t request = 0;  // the download running, 0: none
    };

    // `mayResume`: go on from a part an earlier try left. Off for the fresh try made when going on
    // from it did not work.
    void Download(const std::string& key, bool mayResume);
    void CheckDownload(const std::string& key, bool resumed);
    void Done(const std::string& key, bool ok);

    CatalogQueue& queue_;
    http::HttpClient* http_;
    std::chrono::milliseconds timeout_;
    std::map<std::string, Slot> slots_;
    // Gone with the store: an answer arriving later finds nothing to finish.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace engine::catalog
