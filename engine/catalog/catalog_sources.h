// Reading the catalogs an AssetCatalog serves: the built-in one from its folder, and the remote one from
// the remote load path, used only after its signature checks against the configured key, and cached so
// that an offline run (or one whose download was refused) still has the last one that passed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/catalog/catalog_file.h"

namespace engine::http {
class HttpClient;
}

namespace engine::catalog {

class CatalogQueue;

// The most an answer for the remote catalog, and for its signature, may take; past it the transfer stops
// and the remote catalog is not used. A catalog entry takes about 200 bytes, so the first leaves room for
// some 40,000 assets; a signature is 88 characters of Base64.
inline constexpr std::uint64_t kMaxRemoteCatalogBytes = std::uint64_t{8} << 20;
inline constexpr std::uint64_t kMaxRemoteSignatureBytes = std::uint64_t{4} << 10;

struct CatalogSet {
    std::optional<CatalogFile> builtin;
    std::optional<CatalogFile> remote;
    std::string remoteBase;  // the remote folder, ending in '/'
    std::string error;       // why a catalog that should be there is not ("" when both are fine)
};

class CatalogSources {
public:
    CatalogSources(CatalogQueue& queue, http::HttpClient* http, const CatalogOptions& options);

    // Reads them (files and checks on workers); `done` runs on the main thread.
    void Read(std::function<void(CatalogSet)> done);

private:
    void Remote(std::shared_ptr<CatalogSet> set, std::function<void(CatalogSet)> done);

    CatalogQueue& queue_;
    http::HttpClient* http_;
    const CatalogOptions& o_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace engine::catalog
