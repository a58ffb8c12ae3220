// The vok executable run headless as a separate process, with its standard output and error in a
// file of a scratch folder, for the tests of what the executable does as a person or a script runs it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pump.h"
#include "tests/support/temp_dir.h"

namespace voktest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::size_t Count(const std::string& text, const std::string& fragment) {
    std::size_t n = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

// One run of vok with its standard output and error in files of a scratch folder.
class Vok : public ::testing::Test {
protected:
    testing_support::TempDir dir{"run"};
    fs::path data = dir / "data";
    fs::path out = dir / "out.txt";
    pid_t pid = -1;

    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), {"--headless", "--data", data.string()});
        pid = ::fork();
        if (pid == 0) {
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ::setenv("EGL_PLATFORM", "surfaceless", 1);
            std::FILE* f = std::fopen(out.c_str(), "w");
            ::dup2(::fileno(f), 1);
            ::dup2(::fileno(f), 2);
            std::vector<char*> argv;
            std::string bin = VOK_BIN;
            argv.push_back(bin.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(bin.c_str(), argv.data());
            ::_exit(127);
        }
    }
    // The exit code, or -1 when the run did not end by itself within `limit` (it is killed then).
    int Wait(std::chrono::seconds limit = 20s) {
        int status = 0;
        if (!testing_support::PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, limit,
                                        [] { std::this_thread::sleep_for(10ms); }))
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Run(std::vector<std::string> args) {
        Start(std::move(args));
        return Wait();
    }
    std::string Output() const { return ReadText(out); }
};

}  // namespace voktest
