#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view label) {
    std::string name = (fs::temp_directory_path() / ("vok-" + std::string(label) + "-XXXXXX")).string();
    if (!mkdtemp(name.data()))
        throw std::runtime_error("cannot make a temporary folder " + name + ": " + std::strerror(errno));
    path_ = name;
}

TempDir::~TempDir() {
    // Quietly: a test that already failed must not end in a second error from its clean-up.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace testing_support
