#include "shell/ui/catalog_model_source.h"

#include "engine/catalog/catalog.h"
#include "engine/core/log.h"

CatalogModelSource::~CatalogModelSource() {
    // Releasing clears the completions too, so none can reach this source once it is gone.
    for (auto& [id, request] : requests_) request.handle.Release();
}

std::uint64_t CatalogModelSource::InstantiateAsync(const std::string& key, const engine::Vector3& position,
                                                   const engine::Quaternion& rotation,
                                                   engine::Transform* parent, Completion done) {
    const std::uint64_t id = next_++;
    auto* catalog = engine::catalog::AssetCatalog::Current();
    if (!catalog) {
        engine::log::Error("Show3DImage: no asset catalog to instantiate \"" + key + "\" from");
        return id;
    }
    auto handle = catalog->InstantiateAsync(key, position, rotation, parent, /*trackHandle=*/true);
    requests_[id] = {catalog, handle};
    handle.Completed([this, id, done = std::move(done)](engine::catalog::AsyncOperationHandle h) {
        auto* instance = h.Result<engine::GameObject>();
        // The catalog has logged why; a failed operation holds nothing worth keeping.
        if (!instance) Drop(id);
        if (done) done(instance);
    });
    return id;
}

void CatalogModelSource::ReleaseInstance(std::uint64_t request) {
    Drop(request);
}

void CatalogModelSource::Drop(std::uint64_t request) {
    auto it = requests_.find(request);
    if (it == requests_.end()) return;
    Request r = std::move(it->second);
    requests_.erase(it);
    // The catalog that made the instance may have been destroyed since; the handle's own release
    // needs no catalog.
    if (r.catalog == engine::catalog::AssetCatalog::Current())
        r.catalog->ReleaseInstance(r.handle);
    else
        r.handle.Release();
}

CatalogModelSource& CatalogModelSource::Default() {
    static CatalogModelSource source;
    return source;
}
