// The catalog's operations: their states, finishing them (completion callbacks, the failure log), the
// gate that holds operations started before the catalogs are read, and the instances that tracked
// instantiations made, so that releasing an instance finds its operation. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/handle.h"

namespace engine::catalog {

class CatalogQueue;

class Operations {
public:
    // `startInit` runs when the first operation waits for initialisation.
    Operations(CatalogQueue& queue, std::function<void()> startInit);

    std::shared_ptr<detail::OpState> New(std::string what);
    // Finishes `op` once: its status and error, then its completion callbacks (unless it was released
    // first, which gives back what it holds instead), then what waits for its end whatever happened
    // (Finally). A failure is logged unless `logIt` is off.
    void Finish(const std::shared_ptr<detail::OpState>& op, bool ok, const std::string& error = {},
                bool logIt = true);

    // Runs `fn` on the main thread once the catalogs are read, never inside the calling operation.
    void WhenInitialised(std::function<void()> fn);
    // The catalogs are read: runs every operation that waited.
    void Initialised();
    // The catalogs are being read again: operations wait for Initialised once more.
    void Reopen() { initialised_ = false; }
    bool initialised() const { return initialised_; }

    // Instances of tracked instantiations, by the instance's id.
    void Track(std::uint64_t instance, const std::shared_ptr<detail::OpState>& op) {
        instances_[instance] = op;
    }
    // The operation that made `instance`, or null; forgets an instance whose operation is gone.
    std::shared_ptr<detail::OpState> TrackedBy(std::uint64_t instance);
    // Forgets the instance (its operation is released); a no-op once the operations are gone.
    std::function<void()> Untracker(std::uint64_t instance);

private:
    CatalogQueue& queue_;
    std::function<void()> startInit_;
    bool initStarted_ = false;
    bool initialised_ = false;
    std::vector<std::function<void()>> initWaiters_;
    std::map<std::uint64_t, std::weak_ptr<detail::OpState>> instances_;
    std::uint64_t nextOp_ = 1;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace engine::catalog
