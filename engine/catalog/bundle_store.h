// The catalog's bundles: where each one is (the built-in folder, or the cache for a remote one), and
// making it available: checking a file against the catalog's size and SHA-256, downloading a remote
// bundle that is missing or fails its check, and moving a download into the cache only once it has
// passed. Main thread, except the jobs it gives the workers.
#pragma once

#include <chrono>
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

    // Keys are "b:<name>" for built-in bundles and "r:<name>" for remote ones.
    static std::string Key(const std::string& name, bool remote) { return (remote ? "r:" : "b:") + name; }
    // A built-in bundle in `dir`, or a remote one at `url` cached under `cacheDir`.
    void AddBuiltin(const BundleInfo& info, const std::filesystem::path& dir);
    void AddRemote(const BundleInfo& info, const std::string& url, const std::filesystem::path& cacheDir);

    // Calls `done` on the main thread once the bundle is checked (downloaded first when it must be):
    // true when it can be read. Never inside this call unless the bundle is ready already.
    void Ensure(const std::string& key, std::function<void(bool)> done);

    const BundleInfo& info(const std::string& key) const { return slots_.at(key).info; }
    bool IsRemote(const std::string& key) const { return slots_.at(key).remote; }
    bool IsReady(const std::string& key) const { return slots_.at(key).state == Slot::Ready; }
    const std::filesystem::path& file(const std::string& key) const { return slots_.at(key).file; }
    const std::shared_ptr<OpenBundle>& open(const std::string& key) const { return slots_.at(key).open; }

    // Removes what downloads cut short by an earlier run left in `cacheDir` (they are never usable),
    // then runs `then` on the main thread. Nothing may be downloaded meanwhile.
    void CleanPartials(const std::filesystem::path& cacheDir, std::function<void()> then);

private:
    struct Slot {
        BundleInfo info;
        bool remote = false;
        std::string url;
        std::filesystem::path file;
        enum State { Idle, Fetching, Ready, Failed } state = Idle;
        std::vector<std::function<void(bool)>> waiters;
        std::shared_ptr<OpenBundle> open = std::make_shared<OpenBundle>();
    };

    void Download(const std::string& key);
    void Done(const std::string& key, bool ok);

    CatalogQueue& queue_;
    http::HttpClient* http_;
    std::chrono::milliseconds timeout_;
    std::map<std::string, Slot> slots_;
    // Gone with the store: an answer arriving later finds nothing to finish.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace engine::catalog
