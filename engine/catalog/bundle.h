// Bundles: zip files holding the assets' bytes. A Bundle reads entries by name and may be read from several
// worker threads (reads are serialised inside); BundleWriter makes one for the pack tool, byte for byte the
// same for the same input, so that an unchanged bundle keeps its hash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::catalog {

using Bytes = std::vector<std::uint8_t>;

class Bundle {
public:
    // Throws CatalogError when the file is missing or is not a zip file.
    static std::unique_ptr<Bundle> Open(const std::filesystem::path& file);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // The entry's bytes, or nothing when the bundle has no such entry. Throws CatalogError when the
    // entry exists but cannot be read (a damaged file).
    std::optional<Bytes> Read(std::string_view entry) const;
    std::vector<std::string> Entries() const;
    const std::filesystem::path& file() const { return file_; }

private:
    Bundle(std::filesystem::path file, void* zip) : file_(std::move(file)), zip_(zip) {}
    std::filesystem::path file_;
    void* zip_;  // zip_t*
    mutable std::mutex mu_;
};

class BundleWriter {
public:
    // Entries are written in name order whatever the order of Add; a later Add replaces an earlier one.
    void Add(std::string entry, Bytes bytes);
    std::size_t size() const { return entries_.size(); }
    // Writes the zip to `file` through a temporary file and a rename. Throws CatalogError.
    void Write(const std::filesystem::path& file) const;

private:
    std::map<std::string, Bytes> entries_;
};

}  // namespace engine::catalog
