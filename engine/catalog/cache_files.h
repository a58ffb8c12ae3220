// File helpers of the catalog's cache: whole-file reads, writes that appear only complete, and removal
// that does not mind a missing file.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/catalog/bundle.h"

namespace engine::catalog {

// Nothing when the file cannot be read.
std::optional<Bytes> ReadFile(const std::filesystem::path& p);
// Through a temporary file and a rename; nothing is written when the file holds `text` already.
// Throws CatalogError.
void WriteFileAtomic(const std::filesystem::path& p, std::string_view text);
void RemoveQuietly(const std::filesystem::path& p);

}  // namespace engine::catalog
