#include "engine/catalog/cache_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/catalog/catalog_file.h"

namespace engine::catalog {

namespace fs = std::filesystem;

std::optional<Bytes> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

namespace {

bool Holds(const fs::path& p, std::string_view text) {
    std::error_code ec;
    if (fs::file_size(p, ec) != text.size() || ec) return false;
    auto bytes = ReadFile(p);
    return bytes && std::equal(bytes->begin(), bytes->end(), text.begin(), text.end(),
                               [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

}  // namespace

void WriteFileAtomic(const fs::path& p, std::string_view text) {
    // The remote catalog is written after every reading of it and rarely changes. Replacing a file
    // costs the file system a flush of the new one, which the boot would wait for.
    if (Holds(p, text)) return;
    fs::create_directories(p.parent_path());
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) throw CatalogError("cannot write " + tmp.string());
    }
    fs::rename(tmp, p);
}

void RemoveQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

}  // namespace engine::catalog
