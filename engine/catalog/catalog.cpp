/*
 * Turns each request for content into an operation that waits for the catalogs, finds its
 * addresses by key, and has the asset slots or the bundle store do the work. A public call makes
 * the operation's state, queues the rest with WhenInitialised and returns a handle at once; the
 * queued steps capture the state, which keeps it alive until Finish settles it. Ready must fill
 * the slots, the bundles and the locator before the waiting steps run, because they read these
 * without checking. Completions reach the main thread through Poll, which drains the queue and
 * then sends out the reads that were asked for.
 */
#include "engine/catalog/catalog.h"

#include <algorithm>

#include "engine/catalog/asset_slots.h"
#include "engine/catalog/bundle_store.h"
#include "engine/catalog/catalog_queue.h"
#include "engine/catalog/catalog_sources.h"
#include "engine/catalog/object_tree.h"
#include "engine/catalog/operations.h"
#include "engine/core/engine.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "engine/reflect/registry.h"

namespace engine::catalog {

namespace fs = std::filesystem;

// An address hides a label of the same text: if "tree" is both, the answer is the one asset at
// "tree" and not the assets labelled so.
std::vector<std::string> ResourceLocator::Locate(const std::string& key) const {
    if (addresses_.count(key)) return {key};
    auto it = labels_.find(key);
    return it == labels_.end() ? std::vector<std::string>{} : it->second;
}

// The catalog is made of parts named after what they do: the queue its work runs on, the bundles
// (fetching and caching), the asset slots (loading and reference counts), the catalog files it reads,
// and the operations with their instances. Impl joins them and keeps the key locator.
struct AssetCatalog::Impl {
    // Refers to the catalog's own options_, which must therefore be set before Impl is made and
    // must outlive it.
    CatalogOptions& o;
    const reflect::Registry& types;
    std::unique_ptr<http::HttpClient> ownHttp;
    // The client in use: the caller's if one was given, else ownHttp. Null when there is neither a
    // client nor a remote path, so test it before use.
    http::HttpClient* http = nullptr;
    CatalogQueue queue;
    BundleStore bundles;
    AssetSlots assets;
    CatalogSources sources;
    Operations ops;
    ResourceLocator locator;
    // State of the latest reading of the catalogs. StartInit replaces it, and the handles from
    // InitializeAsync copy their outcome from it.
    std::shared_ptr<detail::OpState> initOp;
    // Every address in the order the catalogs first listed it, for the locator.
    std::vector<std::string> addressOrder;
    // Stays true once the built-in catalog has been merged, so a later reading does not add its
    // entries again over the remote ones.
    bool builtinAdded = false;
    // Whether the latest reading gave a remote catalog, fresh or not; while it is true a retry is
    // refused.
    bool remoteInUse = false;

    // The initialisers depend on the order of the fields: http takes its pointer from ownHttp, and
    // bundles, assets, sources and ops are handed the queue and the client, so these must be
    // declared first.
    Impl(CatalogOptions& opt)
        : o(opt),
          types(opt.components ? *opt.components : reflect::Registry::Global()),
          ownHttp(!opt.http && !opt.remoteLoadPath.empty() ? std::make_unique<http::HttpClient>() : nullptr),
          http(opt.http ? opt.http : ownHttp.get()),
          queue(opt.workers),
          bundles(queue, http, opt.downloadTimeout),
          assets(queue, bundles),
          sources(queue, http, opt),
          ops(queue, [this] { StartInit(false); }) {}

    // Nothing runs once the catalog goes: no worker, no answer of its own client.
    ~Impl() {
        // The callbacks of workers and downloads capture Impl and its parts, so all three sources
        // of work are ended here, while every field is still alive, and not left to the fields'
        // own destructors.
        queue.Stop();
        bundles.StopDownloads();
        ownHttp.reset();
    }

    // `again`: a later reading, after one that ended without a remote catalog. Operations started
    // meanwhile wait for it as they wait for the first.
    void StartInit(bool again) {
        // Each reading gets a new state, so the outcome of an earlier one is not overwritten. The
        // state is in place before Read starts, since Ready settles whatever initOp points to.
        initOp = ops.New("initialise");
        if (again) ops.Reopen();
        sources.Read([this, again](CatalogSet set) { Ready(std::move(set), again); });
    }

    // A failed reading is not enough: one that reported an error but still delivered a remote
    // catalog leaves remoteInUse true, and then there is nothing to retry. During a retry initOp
    // is the new state, which has not failed yet, so a second retry cannot start on top of it.
    bool CanRetryInit() const {
        return ops.initialised() && initOp && initOp->status == AsyncStatus::Failed &&
               !o.remoteLoadPath.empty() && http && !remoteInUse;
    }

    // Merges one reading into the running state, built-in first and remote second, because the
    // later entry for an address wins. If both list "hero" in bundle "a", the slot ends up with
    // the remote key of "a", while "hero" keeps its one place in addressOrder.
    void Ready(CatalogSet set, bool again) {
        auto add = [&](const CatalogFile& c, bool remote) {
            for (auto& b : c.bundles) {
                // The download URL is the base and the name simply joined, so remoteBase has to
                // bring its own trailing separator.
                if (remote)
                    bundles.AddRemote(b, set.remoteBase + b.name, o.cacheDir);
                else
                    bundles.AddBuiltin(b, o.builtinDir);
            }
            for (auto& a : c.assets) {
                // What this run has loaded stays as it is; the catalog's newer entry is for the next run.
                if (again && assets.InUse(a.address)) {
                    log::Warning("catalog: " + a.address +
                                 " is in use; the remote catalog's entry for it waits for "
                                 "the next start");
                    continue;
                }
                // Must come before Add: once the slot exists Has is true, and a new address would
                // never get into the order and so never into the locator.
                if (!assets.Has(a.address)) addressOrder.push_back(a.address);
                // Remote content replaces built-in content.
                assets.Add(a, a.bundle.empty() ? std::string() : BundleStore::Key(a.bundle, remote));
            }
        };
        if (set.builtin && !builtinAdded) add(*set.builtin, false);
        builtinAdded = builtinAdded || set.builtin.has_value();
        if (set.remote) add(*set.remote, true);
        remoteInUse = set.remote.has_value();
        if (set.remote && o.cacheDir.empty())
            log::Warning("catalog: no cache folder; remote bundles cannot be kept");
        // The steps waiting for initialisation look keys up straight away, so the locator is
        // rebuilt before they are let go.
        BuildLocator();
        // An error fails the reading even when content was merged. With a built-in catalog and a
        // remote error, ok is false, yet the locator holds the built-in addresses and loads from
        // them go ahead.
        const bool ok = set.error.empty() && (builtinAdded || remoteInUse);
        std::string why = set.error.empty() ? "no catalog" : set.error;
        // Nothing is loaded before the leftovers are gone: the sweep would take a download's file
        // from under it.
        bundles.CleanPartials(o.cacheDir, [this, ok, why] {
            // The order matters: Initialised lets the InitializeAsync callbacks run, and they copy
            // status and error from initOp, which must be settled by then. Initialised is called
            // after a failure too, or the waiting operations would never end.
            ops.Finish(initOp, ok, why);
            ops.Initialised();
        });
    }

    // Starts from an empty locator, since a remote entry may have changed an asset's labels. For a
    // (labels x, y) and b (label y) the keys become a, b, x, y, and y matches a and then b.
    void BuildLocator() {
        locator = ResourceLocator();
        std::set<std::string> seen;
        for (auto& addr : addressOrder) {
            locator.addresses_.insert(addr);
            locator.keys_.push_back(addr);
            seen.insert(addr);
        }
        for (auto& addr : addressOrder)
            for (auto& l : assets.info(addr).labels) {
                locator.labels_[l].push_back(addr);
                // The set already holds the addresses, so a label spelled like an address is not
                // listed as a second key.
                if (seen.insert(l).second) locator.keys_.push_back(l);
            }
    }

    // With x matching a, b and y matching b, c, the keys x, y give a, b, c for Union, b for
    // Intersection, and a, b for UseFirst. The order is that of first appearance, and no address
    // comes twice. No keys give an empty list.
    std::vector<std::string> Merge(const std::vector<std::string>& keys, MergeMode mode) const {
        std::vector<std::string> out;
        std::set<std::string> in;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto found = locator.Locate(keys[i]);
            // The first key fills the list as in a union; each later key only strikes out what it
            // does not match. A key that matches nothing therefore empties an intersection.
            if (mode == MergeMode::Intersection && i > 0) {
                std::set<std::string> next(found.begin(), found.end());
                std::erase_if(out, [&](const std::string& a) { return !next.count(a); });
                continue;
            }
            for (auto& a : found)
                if (in.insert(a).second) out.push_back(a);
            // Stops after the first key whatever it matched: an unknown first key gives an empty
            // result even if the second would match.
            if (mode == MergeMode::UseFirst) break;
        }
        return out;
    }

    // The remote bundles the addresses need, dependencies included.
    std::vector<std::string> RemoteBundles(const std::vector<std::string>& addresses) const {
        std::vector<std::string> out;
        for (auto& key : assets.BundlesOf(addresses))
            if (bundles.IsRemote(key)) out.push_back(key);
        return out;
    }

    // Completions run first because they may ask for more assets; flushing afterwards sends those
    // reads to the workers in the same frame.
    void Drain() {
        queue.Drain();
        assets.FlushReads();
    }
};

// Impl is built from the member and not from the parameter, because it keeps a reference. The
// engine learns of the catalog last, when Poll has an Impl to work with; without a current engine
// the owner has to call Poll.
AssetCatalog::AssetCatalog(CatalogOptions options) : options_(std::move(options)) {
    impl_ = std::make_unique<Impl>(options_);
    if (Engine* e = Engine::Current()) e->AddSubsystem(this);
}

AssetCatalog::~AssetCatalog() {
    // Leaves the engine's list before the state goes, so that no Poll can find impl_ empty.
    if (Engine* e = Engine::Current()) e->RemoveSubsystem(this);
    impl_.reset();
}

AssetCatalog* AssetCatalog::Current() {
    return SingleInstance<AssetCatalog>::Current();
}

bool AssetCatalog::CanRetryInitialize() const {
    return impl_->CanRetryInit();
}

AsyncOperationHandle AssetCatalog::RetryInitializeAsync() {
    if (impl_->CanRetryInit()) {
        log::Info("catalog: reading the remote catalog again");
        // Replaces initOp and makes operations wait again, so the handle made below reports the
        // new reading and not the failed one.
        impl_->StartInit(true);
    }
    return InitializeAsync();
}

AsyncOperationHandle AssetCatalog::InitializeAsync() {
    // A handle of its own per call, so that a caller releasing it leaves the others theirs.
    auto op = impl_->ops.New("initialise");
    impl_->ops.WhenInitialised([this, op] {
        // Looked up when the callback runs and not captured at the call, so the handle gets the
        // outcome of the reading that is current by then.
        auto& init = *impl_->initOp;
        impl_->ops.Finish(op, init.status == AsyncStatus::Succeeded, init.error, false);
    });
    return AsyncOperationHandle(op);
}

// The pointer stays the same over a retry, but BuildLocator replaces the contents in place: do not
// keep references to its keys across one.
const ResourceLocator* AssetCatalog::locator() const {
    return impl_->ops.initialised() ? &impl_->locator : nullptr;
}

AsyncOperationHandle AssetCatalog::LoadAssetAsync(const std::string& key) {
    auto op = impl_->ops.New("load " + key);
    impl_->ops.WhenInitialised([this, op, key] {
        auto found = impl_->locator.Locate(key);
        if (found.empty())
            return impl_->ops.Finish(op, false, "no asset has the address or label \"" + key + "\"");
        std::string address = found.front();
        impl_->assets.Load(address, [this, op, address](bool ok) {
            if (!ok) return impl_->ops.Finish(op, false, impl_->assets.Error(address));
            // Held before the result is handed over, so that UnloadUnusedAssets called from a
            // completion callback does not take the asset away.
            impl_->assets.Hold(op, address);
            op->result = Ref<Object>(impl_->assets.Loaded(address).get());
            impl_->ops.Finish(op, true);
        });
    });
    return AsyncOperationHandle(op);
}

AsyncOperationHandle AssetCatalog::LoadAssetsAsync(const std::vector<std::string>& keys,
                                                   std::function<void(Object*)> perAsset, MergeMode mode) {
    std::string what = "load";
    for (auto& k : keys) what += " " + k;
    auto op = impl_->ops.New(what);
    impl_->ops.WhenInitialised([this, op, keys, perAsset, mode] {
        auto addresses = impl_->Merge(keys, mode);
        if (addresses.empty()) return impl_->ops.Finish(op, false, "no asset matches the keys");
        // Set to the full count before the first Load, and shared by all the callbacks. The
        // operation can thus end only with the last answer, whatever order they come in.
        auto pending = std::make_shared<std::size_t>(addresses.size());
        auto failed = std::make_shared<std::string>();
        for (auto& address : addresses) {
            impl_->assets.Load(address, [this, op, address, pending, failed, perAsset](bool ok) {
                if (ok) {
                    impl_->assets.Hold(op, address);
                    Object* obj = impl_->assets.Loaded(address).get();
                    // Results are in order of arrival, which need not be the order of the keys.
                    op->results.emplace_back(obj);
                    // A handle released meanwhile silences the callback only; the count below must
                    // still go down.
                    if (perAsset && !op->released)
                        Guarded("catalog per-asset callback (" + op->what + ")", [&] { perAsset(obj); });
                } else if (failed->empty()) {
                    *failed = address + ": " + impl_->assets.Error(address);
                }
                op->progress = 1.f - static_cast<float>(*pending - 1) /
                                         static_cast<float>(op->results.size() + *pending);
                // A failure does not cut the operation short: it ends when every asset has
                // answered, with the message of the first that failed.
                if (--*pending == 0) impl_->ops.Finish(op, failed->empty(), *failed);
            });
        }
    });
    return AsyncOperationHandle(op);
}

AsyncOperationHandle AssetCatalog::LoadSceneAsync(const std::string& key, LoadSceneMode mode,
                                                  bool activateOnLoad, int priority) {
    (void)priority;  // every read of a frame is batched per bundle; see FlushReads
    auto op = impl_->ops.New("load scene " + key);
    impl_->ops.WhenInitialised([this, op, key, mode, activateOnLoad] {
        auto found = impl_->locator.Locate(key);
        if (found.empty()) return impl_->ops.Finish(op, false, "no scene has the address \"" + key + "\"");
        std::string address = found.front();
        if (impl_->assets.info(address).type != "scene")
            return impl_->ops.Finish(op, false, address + " is not a scene");
        impl_->assets.Load(address, [this, op, address, mode, activateOnLoad](bool ok) {
            if (!ok) return impl_->ops.Finish(op, false, impl_->assets.Error(address));
            impl_->assets.Hold(op, address);
            // The cast is unchecked and rests on the type test made before the load.
            auto asset = std::static_pointer_cast<ObjectTreeAsset>(impl_->assets.Loaded(address));
            try {
                // Done even when activation is put off, so that a scene that cannot be built fails
                // the load, where the caller sees it, and not the later activation.
                asset->tree().Check(impl_->types, impl_->assets.Lookup());
            } catch (const std::exception& e) {
                return impl_->ops.Finish(op, false, e.what());
            }
            // The operation keeps this (op->activate) and the release below (op->onRelease) itself, so
            // they name it weakly: a handle dropped without a release must not keep itself alive.
            std::weak_ptr<detail::OpState> weakOp = op;
            // Puts the scene in place and returns an empty string, or the reason it could not. It
            // holds the asset strongly, so the tree is still there however late the activation
            // comes.
            auto activate = [this, weakOp, asset, mode]() -> std::string {
                auto live = weakOp.lock();
                if (!live) return "the operation is gone";
                Engine* engine = Engine::Current();
                if (!engine) return "no engine";
                Scene* made = nullptr;
                try {
                    engine->LoadScene(asset->tree().name(), mode, [&](Scene& s) {
                        // Noted before Build, which may throw: the handler below can then unload a
                        // half-built scene instead of leaving it in the engine.
                        made = &s;
                        asset->tree().Build(&s, nullptr, impl_->types, impl_->assets.Lookup());
                    });
                } catch (const std::exception& e) {
                    if (made) engine->UnloadScene(made);
                    return e.what();
                }
                live->scene = made;
                live->sceneHandle = made->handle();
                // The earlier release work is kept and run first; the scene is unloaded after it.
                auto prev = std::move(live->onRelease);
                live->onRelease = [weakOp, prev] {
                    if (prev) prev();
                    auto held = weakOp.lock();
                    if (!held) return;
                    AsyncOperationHandle h(held);
                    h.state()->released = false;  // read the scene through the usual check
                    Scene* s = h.SceneResult();
                    h.state()->released = true;
                    if (s && Engine::Current()) Engine::Current()->UnloadScene(s);
                };
                return {};
            };
            // The operation succeeds here with no scene in place yet. Its outcome is then fixed,
            // so a failure in the later activation can only be logged.
            if (!activateOnLoad) {
                op->activate = [activate] {
                    std::string error = activate();
                    if (!error.empty()) log::Error("catalog: scene activation failed: " + error);
                };
                return impl_->ops.Finish(op, true);
            }
            std::string error = activate();
            impl_->ops.Finish(op, error.empty(), error);
        });
    });
    return AsyncOperationHandle(op);
}

AsyncOperationHandle AssetCatalog::InstantiateAsync(const std::string& key, const Vector3& position,
                                                    const Quaternion& rotation, Transform* parent,
                                                    bool trackHandle) {
    auto op = impl_->ops.New("instantiate " + key);
    // The parent may be destroyed while the prefab loads, which the Ref shows by turning empty.
    // hadParent tells that case, a failure, from a call that gave no parent and wants the scene's
    // root.
    Ref<Transform> parentRef(parent);
    bool hadParent = parent != nullptr;
    impl_->ops.WhenInitialised([this, op, key, position, rotation, parentRef, hadParent, trackHandle] {
        auto found = impl_->locator.Locate(key);
        if (found.empty()) return impl_->ops.Finish(op, false, "no prefab has the address \"" + key + "\"");
        std::string address = found.front();
        if (impl_->assets.info(address).type != "prefab")
            return impl_->ops.Finish(op, false, address + " is not a prefab");
        impl_->assets.Load(address, [=, this](bool ok) {
            if (!ok) return impl_->ops.Finish(op, false, impl_->assets.Error(address));
            if (hadParent && !parentRef)
                return impl_->ops.Finish(op, false, "the parent was destroyed meanwhile");
            impl_->assets.Hold(op, address);
            auto asset = std::static_pointer_cast<ObjectTreeAsset>(impl_->assets.Loaded(address));
            GameObject* go = nullptr;
            try {
                auto roots =
                    asset->tree().Build(nullptr, parentRef.Get(), impl_->types, impl_->assets.Lookup(),
                                        [&](const std::vector<GameObject*>& r) {
                                            // Position and rotation go to the first root alone,
                                            // the same object that becomes the operation's result.
                                            r[0]->transform()->SetPosition(position);
                                            r[0]->transform()->SetRotation(rotation);
                                        });
                go = roots.at(0);
            } catch (const std::exception& e) {
                return impl_->ops.Finish(op, false, e.what());
            }
            Ref<GameObject> instance(go);
            std::uint64_t id = go->InstanceId();
            // Lets ReleaseInstance find the operation from the object; without tracking, only the
            // handle can release the instance.
            if (trackHandle) impl_->ops.Track(id, op);
            op->result = Ref<Object>(go);
            auto prev = std::move(op->onRelease);
            // Captures the instance by Ref, as it may be destroyed by other means before the
            // release, and does not capture the operation, which would then keep itself alive. The
            // instance is destroyed before the earlier release work runs.
            op->onRelease = [prev, instance, untrack = impl_->ops.Untracker(id)] {
                untrack();
                if (GameObject* g = instance.Get(); g && Engine::Current()) Engine::Current()->Destroy(g);
                if (prev) prev();
            };
            impl_->ops.Finish(op, true);
        });
    });
    return AsyncOperationHandle(op);
}

// Works through the operation's own release handler and does not look at what the handle was for:
// any valid handle is released and gives true.
bool AssetCatalog::ReleaseInstance(const AsyncOperationHandle& handle) {
    if (!handle.IsValid()) return false;
    handle.Release();
    return true;
}

bool AssetCatalog::ReleaseInstance(GameObject* instance) {
    if (!instance) return false;
    auto op = impl_->ops.TrackedBy(instance->InstanceId());
    if (!op) return false;
    // The instance goes whatever else still holds the handle.
    op->refs = 1;
    AsyncOperationHandle(op).Release();
    return true;
}

AsyncOperationHandle AssetCatalog::GetDownloadSizeAsync(const std::vector<std::string>& keys) {
    auto op = impl_->ops.New("download size");
    impl_->ops.WhenInitialised([this, op, keys] {
        auto needed = impl_->RemoteBundles(impl_->Merge(keys, MergeMode::Union));
        // Paths and sizes are gathered here on the main thread, so that the worker touches only
        // the disk and its own copy and not the bundle store.
        std::vector<std::pair<fs::path, std::uint64_t>> files;
        for (auto& k : needed)
            if (!impl_->bundles.IsReady(k))
                files.emplace_back(impl_->bundles.file(k), impl_->bundles.info(k).size);
        impl_->queue.Work(
            [this, op, files] {
                std::int64_t total = 0;
                for (auto& [file, size] : files) {
                    std::error_code ec;
                    // Counts the catalog's size for each file not there: with 100 and 40 bytes
                    // needed and the first cached, the total is 40. The error_code form does not
                    // throw; a path that cannot be examined counts as still to download.
                    if (!fs::exists(file, ec)) total += static_cast<std::int64_t>(size);
                }
                // The operation is settled on the main thread, so the worker posts the total
                // instead of storing it.
                impl_->queue.Post([this, op, total] {
                    op->size = total;
                    impl_->ops.Finish(op, true);
                });
            },
            [this, op](const std::string& why) { impl_->ops.Finish(op, false, why); });
    });
    return AsyncOperationHandle(op);
}

AsyncOperationHandle AssetCatalog::DownloadDependenciesAsync(const std::vector<std::string>& keys,
                                                             MergeMode mode, bool autoReleaseHandle) {
    auto op = impl_->ops.New("download dependencies");
    impl_->ops.WhenInitialised([this, op, keys, mode, autoReleaseHandle] {
        auto needed = impl_->RemoteBundles(impl_->Merge(keys, mode));
        // Finishes before releasing, so the completion callbacks still get a live handle.
        auto finish = [this, op, autoReleaseHandle](bool ok, const std::string& error) {
            impl_->ops.Finish(op, ok, error);
            if (autoReleaseHandle) AsyncOperationHandle(op).Release();
        };
        // Nothing to fetch is a success, and that includes keys that match no asset.
        if (needed.empty()) return finish(true, {});
        auto pending = std::make_shared<std::size_t>(needed.size());
        auto failed = std::make_shared<std::vector<std::string>>();
        std::size_t total = needed.size();
        for (auto& k : needed) {
            impl_->bundles.Ensure(k, [this, op, k, pending, failed, total, finish](bool ok) {
                if (!ok) failed->push_back(impl_->bundles.info(k).name);
                // Read before the count goes down, hence the + 1: with four bundles the first
                // answer gives (4 - 4 + 1) / 4 = 0.25 and the last gives 1. Failed bundles count
                // as answered.
                op->progress = static_cast<float>(total - *pending + 1) / static_cast<float>(total);
                if (--*pending > 0) return;
                std::string error;
                // Names every bundle that failed, for example "bundles not available: a, b".
                for (auto& f : *failed) error += (error.empty() ? "bundles not available: " : ", ") + f;
                finish(failed->empty(), error);
            });
        }
    });
    return AsyncOperationHandle(op);
}

int AssetCatalog::UnloadUnusedAssets() {
    return impl_->assets.UnloadUnused();
}

ObjectTree::AssetLookup AssetCatalog::LoadedAssets() const {
    return impl_->assets.Lookup();
}

std::size_t AssetCatalog::LoadedAssetCount() const {
    return impl_->assets.LoadedCount();
}

void AssetCatalog::Poll() {
    // Only the catalog's own client is polled; one passed in the options is left to its owner. Its
    // answers are taken before the wait and the drain, so they can count in this frame.
    if (impl_->ownHttp) impl_->ownHttp->Poll();
    if (options_.settleEachPoll.count() > 0 && !impl_->queue.WaitIdle(options_.settleEachPoll))
        log::Warning("catalog: the workers' jobs did not end within " +
                     std::to_string(options_.settleEachPoll.count()) + " ms; their results come later");
    impl_->Drain();
}

void AssetCatalog::WaitForWork(std::chrono::milliseconds max) {
    // Reads that were asked for but not yet flushed need a Poll to reach the workers, so sleeping
    // on them would only lose time.
    auto ready = [this] { return impl_->assets.HasReads(); };
    if (impl_->http && impl_->http->Active() > 0) {
        // Network and workers both may wake us; wait on the network in short slices.
        auto until = std::chrono::steady_clock::now() + max;
        for (;;) {
            if (impl_->queue.HasPosted() || ready()) return;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            // An answer that is in waits for the next Poll, whoever polls the client.
            if (impl_->http->Wait(std::min(left, std::chrono::milliseconds(5)))) return;
        }
    }
    // With no request active only the workers can bring anything, so one wait on the queue is
    // enough.
    impl_->queue.Wait(max, ready);
}

bool AssetCatalog::WaitIdle(std::chrono::milliseconds max) {
    return impl_->queue.WaitIdle(max);
}

}  // namespace engine::catalog
