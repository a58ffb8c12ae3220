/*
 * Loads catalog assets by address, each after its dependencies, and counts who still needs them. A
 * load marks its slot, waits for its dependencies and its bundle, then queues a read; nothing is
 * read until FlushReads turns the queue into jobs, one per bundle. A job works on copies, away
 * from the slots, and posts its results back, where Finish builds the objects and calls the
 * waiters; Fail is the other way out. References from dependents and from operations decide what
 * UnloadUnused may drop.
 */
#include "engine/catalog/asset_slots.h"

#include <set>

#include "engine/catalog/bundle_store.h"
#include "engine/catalog/catalog_queue.h"
#include "engine/core/log.h"

namespace engine::catalog {

namespace {

// Dependencies deeper than this are taken for a cycle (the catalog file refuses cycles already).
constexpr int kMaxDependencyDepth = 64;

}  // namespace

AssetSlots::AssetSlots(CatalogQueue& queue, BundleStore& bundles) : queue_(queue), bundles_(bundles) {}

void AssetSlots::Add(const AssetInfo& info, std::string bundleKey) {
    Slot slot;
    slot.info = info;
    slot.bundleKey = std::move(bundleKey);
    // Adding an address again replaces its whole slot, with its object, references and waiters, so
    // this belongs before any loading.
    slots_[info.address] = std::move(slot);
}

std::shared_ptr<Object> AssetSlots::Loaded(std::string_view address) const {
    auto it = slots_.find(std::string(address));
    return it != slots_.end() && it->second.state == Slot::Ready ? it->second.object : nullptr;
}

ObjectTree::AssetLookup AssetSlots::Lookup() const {
    // The function captures this and must not outlive the AssetSlots.
    return [this](std::string_view a) { return Loaded(a); };
}

void AssetSlots::Load(const std::string& address, std::function<void(bool)> done) {
    Load(address, std::move(done), 0);
}

void AssetSlots::Load(const std::string& address, std::function<void(bool)> done, int depth) {
    auto it = slots_.find(address);
    if (it == slots_.end()) return done(false);
    auto& slot = it->second;
    if (slot.state == Slot::Ready) return done(true);
    // Callers that arrive during a load only join the list, so an asset is read once however many
    // ask. A failed slot is neither Ready nor Loading, so a new request tries it again.
    slot.waiters.push_back(std::move(done));
    if (slot.state == Slot::Loading) return;
    // The first asset has depth 0, so a dependency at depth 64 still loads and one at 65 fails.
    if (depth > kMaxDependencyDepth) return Fail(address, "dependencies nested too deeply (a cycle?)");
    slot.state = Slot::Loading;
    slot.error.clear();
    // One count for each dependency and one for the bundle: two dependencies make 3. Dependencies
    // that are already loaded call back at once, and the bundle's count keeps the total above zero
    // until all of them have been asked for.
    auto pending = std::make_shared<int>(1 + static_cast<int>(slot.info.deps.size()));
    auto failed = std::make_shared<std::string>();
    auto step = [this, address, pending, failed] {
        // Even after a failure the remaining callbacks are awaited, so Fail finds in heldDeps each
        // reference that was taken and can return it.
        if (--*pending > 0) return;
        if (!failed->empty()) return Fail(address, *failed);
        reads_[slots_.at(address).bundleKey].push_back(address);
    };
    for (auto& d : slot.info.deps) {
        Load(
            d,
            [this, address, d, step, failed](bool ok) {
                if (ok) {
                    // The reference keeps UnloadUnused from dropping the dependency while this
                    // asset waits or is loaded; heldDeps records it for the return.
                    ++slots_.at(d).refs;
                    slots_.at(address).heldDeps.push_back(d);
                } else if (failed->empty()) {
                    *failed = "its dependency " + d + " did not load";
                }
                step();
            },
            depth + 1);
    }
    // An asset without a bundle has nothing to wait for and uses up the bundle's count directly.
    if (slot.bundleKey.empty()) return step();
    bundles_.Ensure(slot.bundleKey, [this, address, step, failed](bool ok) {
        if (!ok && failed->empty())
            *failed = "bundle " + bundles_.info(slots_.at(address).bundleKey).name + " is not available";
        step();
    });
}

void AssetSlots::Fail(const std::string& address, const std::string& error) {
    auto& slot = slots_.at(address);
    slot.state = Slot::Failed;
    slot.error = error;
    log::Error("catalog: asset " + address + ": " + error);
    for (auto& d : slot.heldDeps) --slots_.at(d).refs;
    slot.heldDeps.clear();
    // The list is moved out before the calls, since a waiter may load the same address again and
    // add to it.
    auto waiters = std::move(slot.waiters);
    slot.waiters.clear();
    for (auto& w : waiters) w(false);
}

// One job per bundle: the entries the frame asked for, read and decoded together.
void AssetSlots::FlushReads() {
    if (reads_.empty()) return;
    // Taken out whole, so a read queued from now on waits for the next flush.
    auto batch = std::move(reads_);
    reads_.clear();
    for (auto& [key, addresses] : batch) {
        std::vector<AssetInfo> infos;
        // Copied so that the job need not look into slots_.
        for (auto& a : addresses) infos.push_back(slots_.at(a).info);
        std::shared_ptr<OpenBundle> open;
        std::filesystem::path file;
        if (!key.empty()) {
            open = bundles_.open(key);
            file = bundles_.file(key);
        }
        queue_.Work(
            [this, infos = std::move(infos), open, file] {
                std::vector<Decoded> out;
                for (auto& info : infos) {
                    Decoded d{info.address, {}, {}};
                    // The try block surrounds a single entry: one that is missing or does not
                    // decode fails alone, and the rest of the batch goes on.
                    try {
                        Bytes bytes;
                        if (open) {
                            // Jobs can share one OpenBundle, so the lock covers both the first
                            // opening and the read. Decoding happens after it is released.
                            std::lock_guard lock(open->mu);
                            if (!open->bundle) open->bundle = Bundle::Open(file);
                            auto b = open->bundle->Read(info.entry);
                            if (!b) throw CatalogError("bundle " + info.bundle + " has no entry " + info.entry);
                            bytes = std::move(*b);
                        }
                        auto decoder = FindAssetType(info.type);
                        if (!decoder) throw CatalogError("no decoder for asset type \"" + info.type + "\"");
                        // An asset without a bundle reaches its decoder with empty bytes.
                        d.finish = decoder(info, std::move(bytes));
                    } catch (const std::exception& e) {
                        d.error = e.what();
                    }
                    out.push_back(std::move(d));
                }
                queue_.Post([this, out = std::move(out)]() mutable {
                    for (auto& d : out) Finish(d);
                });
            },
            // Whatever stopped the job fails every asset it was to read.
            [this, addresses = addresses](const std::string& why) {
                for (auto& a : addresses) Fail(a, "reading it failed: " + why);
            });
    }
}

void AssetSlots::Finish(Decoded& d) {
    auto& slot = slots_.at(d.address);
    if (d.error.empty()) {
        try {
            // The second half of decoding, which may look up other assets; the dependencies are
            // Ready by now and held by references. A null object counts as a failure.
            slot.object = d.finish(Lookup());
            if (!slot.object) d.error = "the decoder gave nothing";
        } catch (const std::exception& e) {
            d.error = e.what();
        }
    }
    if (!d.error.empty()) return Fail(d.address, d.error);
    // Set before the waiters run, so one that loads this address again is answered at once.
    slot.state = Slot::Ready;
    auto waiters = std::move(slot.waiters);
    slot.waiters.clear();
    for (auto& w : waiters) w(true);
}

void AssetSlots::Hold(const std::shared_ptr<detail::OpState>& op, const std::string& address) {
    ++slots_.at(address).refs;
    auto& list = holdings_[op->id];
    list.push_back(address);
    // Only the first hold of an operation installs the release hook; later ones just extend the
    // list. Holding an address twice lists it twice, and both references are returned.
    if (list.size() > 1) return;
    auto prev = std::move(op->onRelease);
    op->onRelease = [this, id = op->id, prev = std::move(prev), alive = std::weak_ptr<int>(life_)] {
        // The earlier hook is kept and runs first, even if this AssetSlots is gone. The weak
        // pointer to life_ tells whether it is, before any member is touched.
        if (prev) prev();
        if (alive.expired()) return;
        auto it = holdings_.find(id);
        if (it == holdings_.end()) return;
        for (auto& a : it->second)
            if (auto s = slots_.find(a); s != slots_.end() && s->second.refs > 0) --s->second.refs;
        holdings_.erase(it);
    };
}

int AssetSlots::UnloadUnused() {
    int count = 0;
    // Dropping an asset releases its dependencies, which the pass may already have gone by, so
    // passes repeat until one drops nothing. If A needs B and B is visited first, pass one drops
    // A, pass two drops B, pass three ends the loop, and the count is 2.
    for (bool again = true; again;) {
        again = false;
        for (auto& [address, slot] : slots_) {
            if (slot.state != Slot::Ready || slot.refs > 0) continue;
            slot.object.reset();
            slot.state = Slot::Idle;
            for (auto& d : slot.heldDeps) --slots_.at(d).refs;
            slot.heldDeps.clear();
            ++count;
            again = true;
        }
    }
    return count;
}

std::size_t AssetSlots::LoadedCount() const {
    std::size_t n = 0;
    for (auto& [a, slot] : slots_) n += slot.state == Slot::Ready;
    return n;
}

std::vector<std::string> AssetSlots::BundlesOf(const std::vector<std::string>& addresses) const {
    std::vector<std::string> out;
    std::set<std::string> seenA, seenB;
    std::vector<std::string> todo(addresses.begin(), addresses.end());
    while (!todo.empty()) {
        auto a = todo.back();
        todo.pop_back();
        // Skipping addresses already seen handles shared dependencies and also ends the walk on a
        // cycle.
        if (!seenA.insert(a).second) continue;
        auto it = slots_.find(a);
        if (it == slots_.end()) continue;
        auto& key = it->second.bundleKey;
        // Each bundle is listed once, in the order the walk meets it, which starts from the last
        // address given. An asset without a bundle adds none, but its dependencies are still
        // followed.
        if (!key.empty() && seenB.insert(key).second) out.push_back(key);
        for (auto& d : it->second.info.deps) todo.push_back(d);
    }
    return out;
}

}  // namespace engine::catalog
