// CatalogModelSource: the model preview's models as prefab instances of the asset catalog. Each
// request holds its instantiation's handle until it is released, so the instance (and the assets it
// uses) stay while the preview shows it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/catalog/handle.h"
#include "shell/ui/model_source.h"

namespace engine::catalog {
class AssetCatalog;
}

class CatalogModelSource : public ModelSource {
public:
    CatalogModelSource() = default;
    // Releases every instance still held.
    ~CatalogModelSource() override;
    CatalogModelSource(const CatalogModelSource&) = delete;
    CatalogModelSource& operator=(const CatalogModelSource&) = delete;

    // Instantiates through the catalog current at the call. Without one the request fails, logged, and
    // its completion never runs: there is no catalog poll to deliver it on. A request whose catalog is
    // destroyed first never completes either.
    std::uint64_t InstantiateAsync(const std::string& key, const engine::Vector3& position,
                                   const engine::Quaternion& rotation, engine::Transform* parent,
                                   Completion done) override;
    // Unknown, failed and already released requests are ignored.
    void ReleaseInstance(std::uint64_t request) override;

    // Requests that still hold a catalog operation (running, or showing their instance).
    std::size_t HeldRequests() const { return requests_.size(); }

    // The one ModelSource::Current() gives while no source is set and a catalog is current.
    static CatalogModelSource& Default();

private:
    struct Request {
        engine::catalog::AssetCatalog* catalog = nullptr;
        engine::catalog::AsyncOperationHandle handle;
    };
    void Drop(std::uint64_t request);

    std::map<std::uint64_t, Request> requests_;
    std::uint64_t next_ = 1;
};
