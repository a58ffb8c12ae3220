#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"

using namespace engine;

TEST(EngineLog, LevelsReachCaptureRingAndFile) {
    auto file = std::filesystem::temp_directory_path() / ("vok-log-" + std::to_string(::getpid()) + ".txt");
    log::SetFile(file);
    log::Capture cap;
    std::size_t before = log::RingSerial();
    log::Info("first line");
    log::Warning("second line");
    std::thread([] { log::Error("from a worker"); }).join();
    auto lines = cap.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].level, log::Level::Warning);
    EXPECT_EQ(lines[2].level, log::Level::Error);
    EXPECT_EQ(log::RingSerial(), before + 3);
    EXPECT_EQ(log::Recent(1).back().text, "from a worker");
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("second line"), std::string::npos);
    std::filesystem::remove(file);
}
