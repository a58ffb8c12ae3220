/*
 * Reads and writes bundles through libzip. A Bundle keeps one archive handle open for its whole
 * life and takes its mutex around each read, since the handle cannot be used by two threads at
 * once. BundleWriter gathers entries in memory and writes them in one go to a temporary file,
 * which replaces the target only after the archive has closed without error.
 */
#include "engine/catalog/bundle.h"

#include <zip.h>

#include "engine/catalog/catalog_file.h"

namespace engine::catalog {
namespace {
zip_t* Z(void* p) {
    return static_cast<zip_t*>(p);
}
}  // namespace

std::unique_ptr<Bundle> Bundle::Open(const std::filesystem::path& file) {
    int err = 0;
    // ZIP_CHECKCONS adds consistency checks on the archive's structure, so some damage is found
    // here and not at the first read.
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        // The text belongs to the error object, so it is copied before zip_error_fini frees it.
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw CatalogError("bundle " + file.filename().string() + ": " + why);
    }
    return std::unique_ptr<Bundle>(new Bundle(file, z));
}

Bundle::~Bundle() {
    // Discard closes the handle without writing anything back.
    zip_discard(Z(zip_));
}

std::optional<Bytes> Bundle::Read(std::string_view entry) const {
    std::lock_guard lock(mu_);
    std::string name(entry);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(Z(zip_), name.c_str(), 0, &st) != 0) return std::nullopt;
    zip_file_t* f = zip_fopen_index(Z(zip_), st.index, 0);
    if (!f) throw CatalogError("bundle " + file_.filename().string() + ": cannot open " + name);
    // The size is the uncompressed one, so a single read can fill the buffer.
    Bytes out(static_cast<std::size_t>(st.size));
    // An empty entry skips the read; n is 0, matches the size, and an empty buffer is returned
    // instead of nullopt.
    zip_int64_t n = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
    zip_fclose(f);
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size)
        throw CatalogError("bundle " + file_.filename().string() + ": cannot read " + name);
    return out;
}

std::vector<std::string> Bundle::Entries() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    zip_int64_t n = zip_get_num_entries(Z(zip_), 0);
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(Z(zip_), static_cast<zip_uint64_t>(i), 0)) out.emplace_back(name);
    return out;
}

void BundleWriter::Add(std::string entry, Bytes bytes) {
    entries_[std::move(entry)] = std::move(bytes);
}

void BundleWriter::Write(const std::filesystem::path& file) const {
    auto tmp = file;
    tmp += ".tmp";
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    int err = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw CatalogError("cannot create " + tmp.string());
    // Never returns: it always throws, so the code after a call to it can rely on success. The
    // message is copied first because discarding the archive frees it.
    auto fail = [&](const std::string& what) {
        std::string why = zip_strerror(z);
        zip_discard(z);
        std::filesystem::remove(tmp, ec);
        throw CatalogError(file.filename().string() + ": " + what + ": " + why);
    };
    // libzip reads the buffers at zip_close, so they must stay alive until then: entries_ owns them.
    for (auto& [name, bytes] : entries_) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!src) fail("cannot add " + name);
        zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it
            // must be freed here.
            zip_source_free(src);
            fail("cannot add " + name);
        }
        // Small entries are stored: deflating them saves little, and inflating each one on load costs
        // more than reading it.
        if (bytes.size() < 16 * 1024)
            zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        // A fixed time stamp keeps the bytes (and so the hash) the same from one pack run to the next.
        zip_file_set_dostime(z, static_cast<zip_uint64_t>(idx), 0, (1 << 5) | 1, 0);
    }
    // The real writing happens here. A failed close leaves the handle open, so fail can still read
    // its error and discard it.
    if (zip_close(z) != 0) fail("cannot write");
    // Coming after the close, the rename never puts a half-written archive under the final name.
    std::filesystem::rename(tmp, file, ec);
    if (ec) throw CatalogError("cannot move " + tmp.string() + " into place: " + ec.message());
}

}  // namespace engine::catalog
