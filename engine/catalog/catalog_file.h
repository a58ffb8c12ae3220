// The catalog file: every asset (address, type, labels, the bundle and entry that hold it, the addresses it
// needs) and every bundle (file name, size, SHA-256). The pack tool writes it; the asset catalog reads it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::catalog {

// A catalog or bundle that cannot be used: unreadable, malformed, or failing its check.
class CatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AssetInfo {
    std::string address;
    std::string type;  // "text", "texture", "audio", "mesh", "material", "font", "prefab", "scene"
    std::vector<std::string> labels;
    std::string bundle;             // empty for assets built into the engine (primitive meshes)
    std::string entry;              // the entry in the bundle, or "primitive:<shape>" for a built-in mesh
    std::vector<std::string> deps;  // addresses loaded before this asset (textures of a material...)
};

struct BundleInfo {
    std::string name;  // file name, relative to the catalog's folder
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex
};

struct CatalogFile {
    static constexpr int kFormat = 1;
    std::string contentVersion;  // free text from the pack run, shown in logs
    std::vector<AssetInfo> assets;
    std::vector<BundleInfo> bundles;

    const BundleInfo* FindBundle(std::string_view name) const;
};

// Throws CatalogError naming `source` and what is wrong (an asset naming a bundle that is not listed,
// a duplicate address, a bad hash...).
CatalogFile ParseCatalog(std::string_view text, std::string_view source);
// Stable output: the same catalog gives the same bytes, so its signature is reproducible.
std::string WriteCatalog(const CatalogFile& catalog);

inline constexpr std::string_view kCatalogFileName = "catalog.json";
// Base64 of the Ed25519 signature of the exact bytes of catalog.json.
inline constexpr std::string_view kSignatureFileName = "catalog.sig";

}  // namespace engine::catalog
