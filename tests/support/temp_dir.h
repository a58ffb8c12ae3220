// A folder of a test's own under the system's temporary folder: made with a unique name, and removed
// with everything in it when the object goes, which it does on every way out of a test (a failed
// assertion returns, an exception unwinds).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
public:
    // The folder's name starts with "vok-<label>-"; the rest makes it unique.
    explicit TempDir(std::string_view label = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
    std::string string() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
