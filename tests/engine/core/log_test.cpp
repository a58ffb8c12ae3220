/*
 * Checks that a log call reaches a capture, the in-memory ring and the file with the same text,
 * and that long lines, the ring and the file keep to their size limits. The log is shared by the
 * whole process, so its ring, minimum level and file carry over from one test to the next. Tests
 * therefore compare against a serial taken beforehand or fill the ring themselves. Flush comes
 * before the file is looked at.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

// Binary mode keeps the bytes as written, with no newline translation. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

TEST(EngineLog, LevelsReachCaptureRingAndFile) {
    testing_support::TempDir dir("log");
    auto file = dir / "levels.txt";
    ASSERT_TRUE(log::SetFile(file));
    log::Capture cap;
    std::size_t before = log::RingSerial();
    log::Info("first line");
    log::Warning("second line");
    // Joining at once fixes the order: the worker's line is the last one in both the capture and
    // the ring.
    std::thread([] { log::Error("from a worker"); }).join();
    auto lines = cap.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].level, log::Level::Warning);
    EXPECT_EQ(lines[2].level, log::Level::Error);
    EXPECT_EQ(log::RingSerial(), before + 3);
    EXPECT_EQ(log::Recent(1).back().text, "from a worker");
    log::Flush();
    EXPECT_NE(ReadAll(file).find("second line"), std::string::npos);
}

TEST(EngineLog, LinesBelowTheMinimumLevelGoNowhere) {
    log::Capture cap;
    const std::size_t before = log::RingSerial();
    log::SetMinLevel(log::Level::Warning);
    EXPECT_FALSE(log::Enabled(log::Level::Info));
    log::Info("dropped");
    log::Warning("kept");
    // Put back before the test ends, or later tests would lose their Info lines.
    log::SetMinLevel(log::Level::Info);
    log::Info("written again");
    EXPECT_EQ(cap.Texts(), (std::vector<std::string>{"kept", "written again"}));
    EXPECT_EQ(log::RingSerial(), before + 2);
}

// Every sink gets the same head of a long line and the count of what was left out, cut between characters.
TEST(EngineLog, ALongLineKeepsItsHeadInEverySink) {
    const std::size_t max = log::kMaxLineBytes;
    std::string twoByte;
    while (twoByte.size() < max + 100) twoByte += "\xc3\xa9";  // é, so some cut falls inside one
    struct Case {
        const char* name;
        std::string text;
        bool cut;
    } cases[] = {
        {"at the limit", std::string(max, 'a'), false},  {"one past", std::string(max + 1, 'b'), true},
        {"a megabyte", std::string(1 << 20, 'c'), true}, {"two-byte characters", twoByte, true},
        {"one-byte shift", "x" + twoByte, true},
    };
    testing_support::TempDir dir("log");
    auto file = dir / "cap.txt";
    ASSERT_TRUE(log::SetFile(file));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so that at(0) below is this case's line.
        log::Capture cap;
        log::Info(c.text);
        const std::string got = cap.Lines().at(0).text;
        EXPECT_EQ(log::Recent(1).back().text, got);
        EXPECT_LE(got.size(), max);
        if (!c.cut) {
            EXPECT_EQ(got, c.text);
            continue;
        }
        // The marker is a three-byte ellipsis, a space and a bracket, five bytes in all, so the
        // count starts at tail + 5.
        auto tail = got.rfind("\xe2\x80\xa6 (");
        ASSERT_NE(tail, std::string::npos) << got.substr(got.size() - 40);
        std::string head = got.substr(0, tail);
        EXPECT_EQ(c.text.compare(0, head.size(), head), 0) << "the head is the text's own beginning";
        EXPECT_EQ(got.substr(tail + 5), std::to_string(c.text.size() - head.size()) + " more bytes)");
        // In UTF-8 a byte of the form 10xxxxxx continues a character. If the first byte left out
        // were one, the head would end in half a character.
        EXPECT_NE(static_cast<unsigned char>(c.text[head.size()]) & 0xC0, 0x80u) << "cut inside a character";
        log::Flush();
        EXPECT_NE(ReadAll(file).find(got), std::string::npos);
    }
    // With a limit of 100 the head gets 60 bytes and 40 are kept for the tail; 200 - 60 = 140 are
    // reported as left out.
    EXPECT_EQ(log::Head(std::string(200, 'x'), 100), std::string(60, 'x') + "\xe2\x80\xa6 (140 more bytes)");
    EXPECT_EQ(log::Head("short", 100), "short");
}

// The ring counts bytes: long lines cannot grow it past its bound, short ones are not dropped early.
TEST(EngineLog, TheRingIsBoundedInBytesNotLines) {
    const std::string huge(1 << 20, 'h');
    // The number goes in front because a cut keeps the head, so "599h" can still be recognised
    // below.
    for (int i = 0; i < 600; ++i) log::Info(std::to_string(i) + huge);
    EXPECT_LE(log::RingBytes(), log::kRingBytes);
    auto recent = log::Recent();
    EXPECT_GT(recent.size(), 100u);
    EXPECT_EQ(recent.back().text.substr(0, 4), "599h");
    for (auto& l : recent) EXPECT_LE(l.text.size(), log::kMaxLineBytes);

    for (int i = 0; i < 5000; ++i) log::Info("short " + std::to_string(i));
    recent = log::Recent(5000);
    ASSERT_EQ(recent.size(), 5000u);
    // The long lines are older and make room first, so none of the 5000 short ones is lost.
    EXPECT_EQ(recent.front().text, "short 0");
    EXPECT_LE(log::RingBytes(), log::kRingBytes);
}

TEST(EngineLog, TheFileRotatesAndAFileThatCannotBeOpenedIsOnlyWarnedAbout) {
    testing_support::TempDir dir("log");
    ASSERT_TRUE(log::SetFile(dir / "vok.log", 64 * 1024));
    // This offers 400000 bytes, while the bound below is 3 * (65536 + 2000) = 202608, so rotation
    // must also drop old text. The 2000 gives each file some room past its limit.
    for (int i = 0; i < 400; ++i) log::Info(std::string(1000, 'r'));
    log::Flush();
    std::uintmax_t total = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) total += std::filesystem::file_size(e.path());
    EXPECT_TRUE(std::filesystem::exists(dir / "vok.1.log"));
    EXPECT_LE(total, 3u * (64 * 1024 + 2000));

    // A folder where the file should be: the log goes on, without a file, and says so.
    log::Capture cap;
    std::filesystem::create_directories(dir / "taken.log");
    EXPECT_FALSE(log::SetFile(dir / "taken.log"));
    EXPECT_TRUE(cap.Contains(log::Level::Warning, "taken.log"));
    // Flushed before the size is taken, so that lines still waiting are not counted as later
    // growth.
    log::Flush();
    auto size = std::filesystem::file_size(dir / "vok.log");
    log::Info("still logging");
    log::Flush();
    EXPECT_TRUE(cap.Contains("still logging"));
    EXPECT_EQ(std::filesystem::file_size(dir / "vok.log"), size) << "the earlier file is no longer written";
}
