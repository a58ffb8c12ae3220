/*
 * Starts catalog operations for scenes, objects and instances while counting those under way, and
 * preloads queued keys one at a time when that count is zero. Counted lowers the count at an
 * operation's end and then tries _PreloadObject, which loads curKey; that load's completion takes
 * the next key from the queue. Count and keys belong to one boot's ShellServices, told apart by
 * Serial, so callbacks compare the serial they began with before touching them. Download stands
 * apart and chains initialization, size query and fetch.
 */
#include "shell/assets/addressable_extension.h"

#include <cstdio>
#include <memory>

#include "engine/catalog/catalog.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "shell/services/shell_services.h"

using engine::catalog::AssetCatalog;
using engine::catalog::AsyncOperationHandle;
using engine::catalog::AsyncStatus;

namespace {

AssetCatalog* Catalog(const char* what) {
    AssetCatalog* c = AssetCatalog::Current();
    if (!c) engine::log::Error(std::string("AddressableExtension.") + what + ": no asset catalog");
    return c;
}

}  // namespace

// Returns the serial to hand back to Uncount, or 0 with nothing counted when there are no
// services.
std::uint64_t AddressableExtension::Count() {
    ShellServices* s = ShellServices::Current();
    if (!s) return 0;
    ++s->AssetLoads().addressTask;
    return s->Serial();
}

void AddressableExtension::Uncount(std::uint64_t owner) {
    // The boot that counted it may be gone by now; its count went with it.
    if (ShellServices* s = ShellServices::Current(); s && s->Serial() == owner) --s->AssetLoads().addressTask;
}

// The count comes down when the operation completes, whatever its caller does with the handle: a caller
// that releases it first gets no callbacks, as with every other of the catalog's handles, but the
// operation's end still uncounts it and runs the preload step.
void AddressableExtension::Counted(const AsyncOperationHandle& h, std::uint64_t owner,
                                   std::function<void(const AsyncOperationHandle&)> callerPart) {
    // Shared by the two callbacks below, which hold copies of uncount: whichever runs first clears
    // the flag and the other does nothing, so one operation cannot lower the count twice.
    auto counted = std::make_shared<bool>(true);
    auto uncount = [owner, counted] {
        if (!*counted) return false;
        *counted = false;
        Uncount(owner);
        return true;
    };
    h.Completed([uncount, callerPart = std::move(callerPart)](AsyncOperationHandle done) {
        if (!uncount()) return;
        // Runs before the preload step, so that loads the caller starts here are already counted
        // and hold the preload back.
        if (callerPart) callerPart(done);
        _PreloadObject();
    });
    h.Finally([uncount] {
        if (uncount()) _PreloadObject();
    });
}

AsyncOperationHandle AddressableExtension::LoadScene(const std::string& key, ACTION onCompleted,
                                                     engine::LoadSceneMode loadMode, bool activateOnLoad,
                                                     int priority) {
    AssetCatalog* c = Catalog("LoadScene");
    // Without a catalog the caller gets an empty handle and onCompleted is not called.
    if (!c) return {};
    std::uint64_t owner = Count();
    auto h = c->LoadSceneAsync(key, loadMode, activateOnLoad, priority);
    // onCompleted is not told the outcome; a caller that needs it has to ask the returned handle.
    Counted(h, owner, [onCompleted](const AsyncOperationHandle&) { InvokeIfSet(onCompleted); });
    return h;
}

AsyncOperationHandle AddressableExtension::LoadObject(const std::string& key, ACTION_ENGINEOBJECT callback) {
    AssetCatalog* c = Catalog("LoadObject");
    if (!c) return {};
    std::uint64_t owner = Count();
    auto h = c->LoadAssetsAsync({key}, [callback](engine::Object* asset) { InvokeIfSet(callback, asset); });
    // The caller's callback already went into the load, which hands it the asset, so there is no
    // part left to run at completion.
    Counted(h, owner, nullptr);
    return h;
}

AsyncOperationHandle AddressableExtension::InstantiateObject(const std::string& key, engine::Vector3 position,
                                                             engine::Quaternion rotation,
                                                             ACTION_ENGINEOBJECT callback,
                                                             engine::Transform* parent, bool trackHandle) {
    AssetCatalog* c = Catalog("InstantiateObject");
    if (!c) return {};
    std::uint64_t owner = Count();
    auto h = c->InstantiateAsync(key, position, rotation, parent, trackHandle);
    Counted(h, owner, [callback](const AsyncOperationHandle& done) { InvokeIfSet(callback, done.Result()); });
    return h;
}

void AddressableExtension::ReleaseInstanceHandle(const AsyncOperationHandle& handle) {
    // An invalid handle is dropped before the catalog is looked up, so it logs no error.
    if (!handle.IsValid()) return;
    if (AssetCatalog* c = Catalog("ReleaseInstanceHandle")) c->ReleaseInstance(handle);
}

void AddressableExtension::PreloadObject(const std::string& key) {
    ShellServices* s = ShellServices::Current();
    if (!s) return;
    AssetLoadState l = s->AssetLoads();
    // A key in curKey is being preloaded or waits for the count to reach zero, so further keys
    // queue behind it: asking for A and then B makes A curKey and puts B in the queue.
    if (!l.curKey.empty()) {
        l.preloadQueue.push(key);
        return;
    }
    l.curKey = key;
    _PreloadObject();
}

bool AddressableExtension::PreloadRunning() {
    ShellServices* s = ShellServices::Current();
    // A marker left by an earlier boot carries another serial and does not hold this boot back.
    return s && preloadFor_ == s->Serial();
}

void AddressableExtension::_PreloadObject() {
    ShellServices* s = ShellServices::Current();
    if (!s) return;
    AssetLoadState l = s->AssetLoads();
    // With two loads counted, the end of the first leaves 1 and stops here; the end of the second
    // leaves 0 and lets the preload start.
    if (l.addressTask > 0 || l.curKey.empty()) return;
    // The running preload's completion takes the next key; starting the same key again would load it
    // twice and pop two keys for one.
    if (PreloadRunning()) return;
    AssetCatalog* c = Catalog("PreloadObject");
    if (!c) return;
    preloadFor_ = s->Serial();
    auto h = c->LoadAssetsAsync({l.curKey}, [](engine::Object*) {});
    h.Completed([owner = s->Serial()](AsyncOperationHandle) {
        // Cleared before the next key is tried, or PreloadRunning would turn that key away. The
        // comparison keeps a late completion of boot 3 from clearing a marker that boot 4 has set.
        if (preloadFor_ == owner) preloadFor_ = 0;
        // The boot that asked may be gone by now; its keys went with it.
        ShellServices* services = ShellServices::Current();
        if (!services || services->Serial() != owner) return;
        AssetLoadState loads = services->AssetLoads();
        if (!loads.preloadQueue.empty()) {
            loads.curKey = loads.preloadQueue.top();
            loads.preloadQueue.pop();
            // May start nothing if loads are being counted again; curKey then stays set, and the
            // end of the last of them starts it.
            _PreloadObject();
        } else {
            loads.curKey.clear();
        }
    });
}

void AddressableExtension::Download() {
    AssetCatalog* c = Catalog("Download");
    if (!c) return;
    auto init = c->InitializeAsync();
    // Each step's callback captures its own handle by value and releases it once it has read what
    // it needs.
    init.Completed([init](AsyncOperationHandle) {
        // Looked up again because the catalog may have gone or changed while the initialization
        // ran.
        AssetCatalog* current = AssetCatalog::Current();
        const auto* locator = current ? current->locator() : nullptr;
        if (!locator) {
            init.Release();
            return;
        }
        auto keys = locator->Keys();
        auto size = current->GetDownloadSizeAsync(keys);
        init.Release();
        size.Completed([size, keys](AsyncOperationHandle) {
            std::int64_t bytes = size.Status() == AsyncStatus::Succeeded ? size.DownloadSize() : 0;
            if (bytes <= 0) {
                engine::log::Info("Download: all remote content is already in the cache");
            } else {
                engine::log::Info("Download: fetching remote content");
                char mb[32];
                // 1572864 bytes print as 1.50.
                std::snprintf(mb, sizeof mb, "%.2f", static_cast<double>(bytes) / (1024.0 * 1024.0));
                engine::log::Info(std::string("Download size: ") + mb + "MB");
                if (AssetCatalog* latest = AssetCatalog::Current()) {
                    auto dl =
                        latest->DownloadDependenciesAsync(keys, engine::catalog::MergeMode::Union, false);
                    dl.Completed([dl](AsyncOperationHandle) {
                        engine::log::Info("Download: finished");
                        dl.Release();
                    });
                }
            }
            size.Release();
        });
    });
}
