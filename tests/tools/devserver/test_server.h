// Runs the dev server in-process on a free loopback port, on the repository's own server data.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/devserver/dev_server.h"

namespace testing_devserver {

inline std::filesystem::path SourceDir() {
    const char* dir = std::getenv("VOK_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

inline devserver::Options TestOptions() {
    devserver::Options o;
    o.dataDir = SourceDir() / "game" / "server";
    return o;
}

inline std::unique_ptr<devserver::DevServer> StartServer(devserver::Options o = TestOptions()) {
    auto s = std::make_unique<devserver::DevServer>(std::move(o));
    s->Start();
    return s;
}

// The headers of the last request the server logged (a copy: the log is a snapshot).
inline std::vector<std::pair<std::string, std::string>> LastHeaders(const devserver::DevServer& s) {
    auto log = s.Log();
    return log.empty() ? std::vector<std::pair<std::string, std::string>>{} : log.back().headers;
}

}  // namespace testing_devserver
