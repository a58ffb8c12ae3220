// AssetCatalog: the engine's asset catalog with downloadable content bundles. It reads the built-in
// catalog shipped with the app and, when a remote load path is configured, the signed remote catalog;
// loads assets by address or label, loads scenes, instantiates prefabs, and downloads and caches bundles.
//
// Every operation is asynchronous and returns an AsyncOperationHandle. Reading, hashing and decoding run
// on worker threads; every completion runs on the main thread, in the catalog's Poll (frame step 2), and
// never inside the call that started the operation. Operations started before initialisation wait for it.
//
// Trust: a bundle is used only after its size and SHA-256 match the catalog; the remote catalog only after
// its Ed25519 signature checks against the configured public key. Downloaded bundles are cached by hash
// under cacheDir and appear there only through a rename after the check, so an interrupted download never
// leaves a file that looks complete, and cached bundles serve offline runs. A download takes no more than
// the catalog's size for its bundle, and one cut short goes on from where it stopped at the next try.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog/catalog_file.h"
#include "engine/catalog/handle.h"
#include "engine/catalog/object_tree.h"
#include "engine/core/scene.h"
#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"
#include "engine/core/transform.h"

namespace engine::http {
class HttpClient;
}

namespace engine::reflect {
class Registry;
}

namespace engine::catalog {

class Bundle;
class WorkerPool;

enum class MergeMode { UseFirst, Union, Intersection };

struct CatalogOptions {
    // Folder of the built-in content: catalog.json and its bundles. Empty: none.
    std::filesystem::path builtinDir;
    // Template of the remote content folder, e.g. "{RemoteContent.AddressableURL.URL}"; placeholders name
    // static string properties (static_properties.h). Empty: no remote content.
    std::string remoteLoadPath;
    // Base64 of the Ed25519 public key that the remote catalog's signature must check against.
    std::string publicKey;
    // Downloaded bundles and the last remote catalog that passed its check.
    std::filesystem::path cacheDir;
    // The client for downloads; null: the catalog makes and polls one of its own.
    http::HttpClient* http = nullptr;
    // The type registry whose component classes scene and prefab files are read with; null: the global
    // one.
    const reflect::Registry* components = nullptr;
    int workers = 2;
    std::chrono::milliseconds downloadTimeout{std::chrono::minutes(5)};
    // Each Poll first waits (up to this long) for the jobs its workers are running, so that the results
    // of a frame's jobs are taken in that frame however fast the workers are: a recorded run and its
    // replay then see content arrive in the same frames. Zero: results are taken as they are ready.
    std::chrono::milliseconds settleEachPoll{0};
};

// Every key the catalog knows (addresses and labels), and what each one matches.
class ResourceLocator {
public:
    const std::vector<std::string>& Keys() const { return keys_; }
    // The addresses the key matches: itself when it is an address, else every asset with that label,
    // in catalog order. Empty for an unknown key.
    std::vector<std::string> Locate(const std::string& key) const;

private:
    friend class AssetCatalog;
    std::vector<std::string> keys_;
    std::set<std::string> addresses_;
    std::map<std::string, std::vector<std::string>> labels_;
};

class AssetCatalog : public Subsystem {
public:
    explicit AssetCatalog(CatalogOptions options);
    // Stops the workers; completions still pending never run. Instances stay in their scenes.
    ~AssetCatalog() override;
    AssetCatalog(const AssetCatalog&) = delete;
    AssetCatalog& operator=(const AssetCatalog&) = delete;

    // The catalog of this process, or null. One lives at a time (engine/core/single_instance.h).
    static AssetCatalog* Current();

    // Reads the catalogs (once; each call gets a handle of its own to that work). Fails when the remote
    // catalog could not be used; the locator then holds the built-in content and the last good remote one.
    AsyncOperationHandle InitializeAsync();
    // After an initialisation that failed and left the run without any remote catalog (the content
    // server could not be reached, or its catalog was refused, and none was cached), reads the catalogs
    // again, so that the run need not start over to get its content. Operations started meanwhile wait
    // for it; assets already loaded stay as they are. Otherwise the same as InitializeAsync.
    AsyncOperationHandle RetryInitializeAsync();
    // Whether RetryInitializeAsync would read the remote catalog again.
    bool CanRetryInitialize() const;
    // Null until initialisation has finished.
    const ResourceLocator* locator() const;

    // One asset: the first that `key` matches. Result(): the asset.
    AsyncOperationHandle LoadAssetAsync(const std::string& key);
    // Every asset the keys match, merged by `mode`. `perAsset` runs once per asset as it arrives, before
    // the completion. Results(): the assets. An asset that fails fails the operation; the assets that did
    // arrive stay held by it until it is released.
    AsyncOperationHandle LoadAssetsAsync(const std::vector<std::string>& keys,
                                         std::function<void(Object*)> perAsset,
                                         MergeMode mode = MergeMode::Union);
    // A scene file. With activateOnLoad off the scene is read and checked but put in place only by
    // handle.ActivateScene(). `priority` is taken for callers that pass one and does not change the
    // order: the reads a frame asks for go to the workers as one job per bundle, each with its entries in
    // the order they were asked for.
    AsyncOperationHandle LoadSceneAsync(const std::string& key, LoadSceneMode mode = LoadSceneMode::Single,
                                        bool activateOnLoad = true, int priority = 100);
    // A new instance of a prefab at a world position and rotation, under `parent` (null: the active
    // scene's root). Result(): the instance. With trackHandle, ReleaseInstance(go) finds its handle.
    AsyncOperationHandle InstantiateAsync(const std::string& key, const Vector3& position,
                                          const Quaternion& rotation, Transform* parent = nullptr,
                                          bool trackHandle = true);
    // Destroys the instance and releases its handle. False for an invalid handle or an object that
    // no tracked instantiation made.
    bool ReleaseInstance(const AsyncOperationHandle& handle);
    bool ReleaseInstance(GameObject* instance);

    // Bytes of remote bundles the keys need (dependencies included) that are not in the cache.
    // DownloadSize() on the handle.
    AsyncOperationHandle GetDownloadSizeAsync(const std::vector<std::string>& keys);
    // Downloads (and checks) every remote bundle the keys need. With autoReleaseHandle the handle is
    // released right after its completion callbacks.
    AsyncOperationHandle DownloadDependenciesAsync(const std::vector<std::string>& keys,
                                                   MergeMode mode = MergeMode::Union,
                                                   bool autoReleaseHandle = true);

    // Unloads every loaded asset that no operation holds. Returns how many were unloaded.
    int UnloadUnusedAssets();
    std::size_t LoadedAssetCount() const;
    // The loaded assets by address, for building a prefab asset that a caller holds (its dependencies
    // are loaded while it is).
    ObjectTree::AssetLookup LoadedAssets() const;

    // Frame step 2: the HTTP client (when the catalog owns it) and the work finished since the last call.
    void Poll() override;
    // Blocks up to `max` until a worker or the network has something for Poll. For tools, benchmarks and
    // tests; a frame never waits.
    void WaitForWork(std::chrono::milliseconds max);
    // Blocks up to `max` until the workers have ended every job handed to them, so that the next Poll
    // takes all of their results: a recorded run and its replay finish each load in the same frame.
    // True when they have.
    bool WaitIdle(std::chrono::milliseconds max);

    const CatalogOptions& options() const { return options_; }

    struct Impl;

private:
    SingleInstance<AssetCatalog> instance_{this, "an asset catalog"};
    CatalogOptions options_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::catalog
