// The catalog's assets: one slot per address with its state (idle, loading, ready, failed), the loaded
// object and its reference count. Loading a slot loads its dependencies first (each holding a
// reference for it), makes sure its bundle is available, and reads and decodes it on a worker, batched
// per bundle each frame; operations hold references on the slots they delivered until released. Main
// thread, except the jobs it gives the workers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/asset_types.h"
#include "engine/catalog/catalog_file.h"
#include "engine/catalog/handle.h"
#include "engine/catalog/object_tree.h"

namespace engine::catalog {

class BundleStore;
class CatalogQueue;

class AssetSlots {
public:
    AssetSlots(CatalogQueue& queue, BundleStore& bundles);

    // `bundleKey` is the BundleStore key of the bundle holding it, "" for a built-in primitive. A later
    // Add of the same address replaces the earlier one.
    void Add(const AssetInfo& info, std::string bundleKey);
    bool Has(const std::string& address) const { return slots_.count(address) > 0; }
    // Loading or loaded: replacing it would drop what waits for it or holds it.
    bool InUse(const std::string& address) const {
        auto it = slots_.find(address);
        return it != slots_.end() && (it->second.state == Slot::Loading || it->second.state == Slot::Ready);
    }
    const AssetInfo& info(const std::string& address) const { return slots_.at(address).info; }

    // Calls `done` on the main thread once the asset is loaded (true) or has failed (false, with
    // Error(address) saying why); at once when it is loaded already.
    void Load(const std::string& address, std::function<void(bool)> done);
    const std::string& Error(const std::string& address) const { return slots_.at(address).error; }
    // The loaded asset, or null when it is not loaded.
    std::shared_ptr<Object> Loaded(std::string_view address) const;
    // Loaded assets by address, for building object trees.
    ObjectTree::AssetLookup Lookup() const;

    // Holds one reference on the loaded asset for `op`; the references go when the operation is
    // released.
    void Hold(const std::shared_ptr<detail::OpState>& op, const std::string& address);
    // Unloads every loaded asset that nothing holds; returns how many.
    int UnloadUnused();
    std::size_t LoadedCount() const;

    // The bundle keys the addresses need, their dependencies' included.
    std::vector<std::string> BundlesOf(const std::vector<std::string>& addresses) const;

    // Main thread, once per frame: gives the workers the reads asked for since the last call.
    void FlushReads();
    bool HasReads() const { return !reads_.empty(); }

private:
    struct Slot {
        AssetInfo info;
        std::string bundleKey;  // "" for built-in primitives
        enum State { Idle, Loading, Ready, Failed } state = Idle;
        std::shared_ptr<Object> object;
        int refs = 0;
        std::vector<std::string> heldDeps;
        std::vector<std::function<void(bool)>> waiters;
        std::string error;
    };
    struct Decoded {
        std::string address;
        AssetFinish finish;
        std::string error;
    };

    void Load(const std::string& address, std::function<void(bool)> done, int depth);
    void Fail(const std::string& address, const std::string& error);
    void Finish(Decoded& d);

    CatalogQueue& queue_;
    BundleStore& bundles_;
    std::map<std::string, Slot> slots_;
    std::map<std::string, std::vector<std::string>> reads_;       // bundle key -> addresses ready to read
    std::map<std::uint64_t, std::vector<std::string>> holdings_;  // operation id -> addresses it holds
    // Gone with the slots: a release arriving later gives back nothing.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace engine::catalog
