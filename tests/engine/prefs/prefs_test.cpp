#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using engine::Prefs;
using engine::log::Level;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    fs::path File() const { return dir_ / Prefs::kFileName; }

    static std::string ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void WriteAll(const fs::path& p, const std::string& bytes, std::streamoff at = 0) {
        std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
        if (!out) out.open(p, std::ios::binary | std::ios::out);
        out.seekp(at);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<fs::path> Aside() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().starts_with(std::string(Prefs::kFileName) + ".corrupt-") &&
                e.path().extension() != ".sqlite-wal")
                out.push_back(e.path());
        return out;
    }

    testing_support::TempDir dir_{"prefs"};
};

// Writes a mix of values, including the awkward ones, so that reopening checks them all at once.
void WriteSample(Prefs& p) {
    p.SetFloat("bgmVolume", 0.3f);
    p.SetFloat("tiny", 1e-30f);
    p.SetFloat("nan", std::nanf(""));
    p.SetInt("level", 42);
    p.SetInt("min", INT32_MIN);
    p.SetString("name", "Zoë ✓");
    p.SetString("nul", std::string("a\0b", 3));
    p.SetString("empty", "");
    p.SetInt("retyped", 7);
    p.SetString("retyped", "now text");
    p.SetInt("gone", 1);
    p.DeleteKey("gone");
}

void CheckSample(const Prefs& p) {
    EXPECT_FLOAT_EQ(p.GetFloat("bgmVolume", 1.0f), 0.3f);
    EXPECT_EQ(p.GetFloat("tiny"), 1e-30f);
    EXPECT_TRUE(std::isnan(p.GetFloat("nan", 1.0f)));
    EXPECT_EQ(p.GetInt("level"), 42);
    EXPECT_EQ(p.GetInt("min"), INT32_MIN);
    EXPECT_EQ(p.GetString("name"), "Zoë ✓");
    EXPECT_EQ(p.GetString("nul"), std::string("a\0b", 3));
    EXPECT_EQ(p.GetString("empty", "default"), "");
    EXPECT_TRUE(p.HasKey("empty"));
    // The last set wins, whatever its type; the old type now reads as absent.
    EXPECT_EQ(p.GetString("retyped"), "now text");
    EXPECT_EQ(p.GetInt("retyped", -1), -1);
    // Reading a value as another type gives the default rather than a conversion.
    EXPECT_EQ(p.GetInt("bgmVolume", -1), -1);
    EXPECT_EQ(p.GetFloat("level", -1.0f), -1.0f);
    EXPECT_EQ(p.GetString("level", "d"), "d");
    EXPECT_FALSE(p.HasKey("gone"));
    EXPECT_EQ(p.GetInt("gone", 5), 5);
    EXPECT_FALSE(p.HasKey("never"));
    EXPECT_FLOAT_EQ(p.GetFloat("never", 1.0f), 1.0f);
}

TEST_F(PrefsTest, ValuesAndDefaultsSurviveReopening) {
    {
        Prefs p(File());
        EXPECT_TRUE(p.Persistent());
        EXPECT_EQ(Prefs::Current(), &p);
        WriteSample(p);
        CheckSample(p);
    }
    EXPECT_EQ(Prefs::Current(), nullptr);
    Prefs again(File());
    CheckSample(again);
    again.DeleteAll();
    EXPECT_FALSE(again.HasKey("level"));
}

// The writer is killed without closing anything: every set that returned must still be on disk.
TEST_F(PrefsTest, WritesOfAKilledProcessAreThereForTheNextOne) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Prefs p(File());
        WriteSample(p);
        p.SetFloat("effectVolume", 0.25f);
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    Prefs p(File());
    CheckSample(p);
    EXPECT_FLOAT_EQ(p.GetFloat("effectVolume", 1.0f), 0.25f);
}

struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
};

class PrefsDamageTest : public PrefsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefsDamageTest, UnusableFileIsMovedAsideAndReplacedByAnEmptyStore) {
    {
        Prefs p(File());
        p.SetFloat("bgmVolume", 0.3f);
    }
    GetParam().apply(File());
    bool wasDirectory = fs::is_directory(File());
    std::string before = wasDirectory ? "" : ReadAll(File());

    engine::log::Capture cap;
    {
        Prefs p(File());
        EXPECT_TRUE(p.Persistent());
        ASSERT_TRUE(p.MovedAside().has_value());
        EXPECT_TRUE(cap.Contains(Level::Warning, p.MovedAside()->string()));
        // The defaults apply, and the fresh store takes writes.
        EXPECT_FALSE(p.HasKey("bgmVolume"));
        EXPECT_FLOAT_EQ(p.GetFloat("bgmVolume", 1.0f), 1.0f);
        p.SetFloat("effectVolume", 0.5f);
    }
    // The old file is kept as it was, for whoever wants to look at it.
    auto aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    if (!wasDirectory) {
        EXPECT_TRUE(ReadAll(aside[0]) == before) << "the file moved aside was changed";
    }

    cap.Clear();
    Prefs reopened(File());
    EXPECT_FALSE(reopened.MovedAside().has_value());
    EXPECT_FLOAT_EQ(reopened.GetFloat("effectVolume", 1.0f), 0.5f);
    EXPECT_FALSE(cap.Contains(Level::Warning, "Prefs"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsDamageTest,
    ::testing::Values(Damage{"Garbage",
                             [](const fs::path& f) {
                                 fs::remove(f);
                                 std::ofstream(f, std::ios::binary) << std::string(5000, '\x5a');
                             }},
                      Damage{"DamagedHeader",
                             [](const fs::path& f) {
                                 std::fstream out(f, std::ios::binary | std::ios::in | std::ios::out);
                                 out.seekp(0);
                                 out.write("SQLite format 2\0", 16);
                             }},
                      // The table's own page overwritten: the header still says SQLite.
                      Damage{"DamagedPage",
                             [](const fs::path& f) {
                                 ASSERT_GE(fs::file_size(f), 8192u);
                                 std::fstream out(f, std::ios::binary | std::ios::in | std::ios::out);
                                 out.seekp(4096);
                                 std::string junk(4096, '\xab');
                                 out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                             }},
                      Damage{"Truncated", [](const fs::path& f) { fs::resize_file(f, 1000); }},
                      // A real database whose table of the same name has other columns.
                      Damage{"SomeoneElsesDatabase",
                             [](const fs::path& f) {
                                 fs::remove(f);
                                 sqlite3* db = nullptr;
                                 ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
                                 EXPECT_EQ(
                                     sqlite3_exec(db, "CREATE TABLE prefs(a, b)", nullptr, nullptr, nullptr),
                                     SQLITE_OK);
                                 sqlite3_close(db);
                             }},
                      // A trigger runs statements of its own on each write: this one throws every setting
                      // away (another could loop for ever).
                      Damage{"TriggerInTheFile",
                             [](const fs::path& f) {
                                 sqlite3* db = nullptr;
                                 ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
                                 EXPECT_EQ(sqlite3_exec(db,
                                                        "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN "
                                                        "DELETE FROM prefs; END",
                                                        nullptr, nullptr, nullptr),
                                           SQLITE_OK);
                                 sqlite3_close(db);
                             }}),
    [](const ::testing::TestParamInfo<Damage>& test) { return test.param.name; });

// Rows this store would never write, as an edited or foreign file may hold them: each reads as absent,
// like a value of another type, instead of being converted into something nobody stored.
TEST_F(PrefsTest, RowsThatTheirKindCannotHoldReadAsAbsent) {
    { Prefs p(File()); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    // Kinds: 0 float, 1 int, 2 string.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs(key, kind, value) VALUES"
                           "('int64', 1, 4294967296), ('intBelow', 1, -2147483649), ('intReal', 1, 1.5),"
                           "('intText', 1, '12'), ('floatHuge', 0, 1e300), ('floatInt', 0, 3),"
                           "('floatText', 0, 'x'), ('stringInt', 2, 5), ('kindText', '1', 7),"
                           "('kindWide', 4294967297, 7), ('intOk', 1, 2147483647), ('floatInf', 0, 9e999),"
                           "('textOk', 2, 'plain')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Prefs p(File());
    for (const char* key : {"int64", "intBelow", "intReal", "intText", "kindWide"})
        EXPECT_EQ(p.GetInt(key, -7), -7) << key;
    for (const char* key : {"floatHuge", "floatInt", "floatText"})
        EXPECT_EQ(p.GetFloat(key, -7.0f), -7.0f) << key;
    EXPECT_EQ(p.GetString("stringInt", "d"), "d");
    // What the store itself could have written still reads.
    EXPECT_EQ(p.GetInt("kindText", -7), 7) << "the kind column converts '1' to an integer";
    EXPECT_EQ(p.GetInt("intOk"), 2147483647);
    EXPECT_EQ(p.GetFloat("floatInf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(p.GetString("textOk"), "plain");
}

// What stands in the file's way is left alone: settings live in memory and reach the file once it can be
// made.
TEST_F(PrefsTest, AFileThatCannotBeMadeIsKeptOutOfAndSettingsWaitInMemory) {
    struct Case {
        const char* name;
        fs::path file;
        fs::path blocker;
        bool folder;
    } cases[] = {
        {"a file where the folder goes", dir_ / "blocked" / Prefs::kFileName, dir_ / "blocked", false},
        {"a folder where the file goes", dir_ / "taken" / Prefs::kFileName, dir_ / "taken" / Prefs::kFileName,
         true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder)
            fs::create_directories(c.blocker / "inside");
        else
            WriteAll(c.blocker, "x");
        engine::log::Capture cap;
        {
            Prefs p(c.file);
            EXPECT_FALSE(p.Persistent());
            EXPECT_FALSE(p.MovedAside().has_value());
            EXPECT_TRUE(cap.Contains(Level::Error, "in memory"));
            EXPECT_FLOAT_EQ(p.GetFloat("bgmVolume", 1.0f), 1.0f);
            p.SetFloat("bgmVolume", 0.3f);
            p.SetInt("gone", 1);
            p.DeleteKey("gone");
            EXPECT_FLOAT_EQ(p.GetFloat("bgmVolume", 1.0f), 0.3f);
            EXPECT_FALSE(p.HasKey("gone"));
            EXPECT_EQ(p.Unsaved(), 2u);
            EXPECT_FALSE(p.Flush());
            EXPECT_TRUE(c.folder ? fs::exists(c.blocker / "inside") : fs::is_regular_file(c.blocker))
                << "what was in the way is still there";
            fs::remove_all(c.blocker);
            EXPECT_TRUE(p.Flush());
            EXPECT_TRUE(p.Persistent());
        }
        Prefs again(c.file);
        EXPECT_FLOAT_EQ(again.GetFloat("bgmVolume", 1.0f), 0.3f);
        EXPECT_FALSE(again.HasKey("gone"));
    }
}

// Another process holding the file: the store waits, reads what it can, keeps its own writes in memory
// and writes them once the file is free. Nothing is moved aside.
TEST_F(PrefsTest, ALockedFileIsKeptAndWrittenOnceItIsFree) {
    struct Case {
        const char* name;
        const char* lock;
        bool readable;  // the store can read the file while the lock is held
    } cases[] = {
        {"write lock", "BEGIN IMMEDIATE", true},
        {"exclusive lock",
         "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM prefs WHERE key = 'x'", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            Prefs p(File());
            p.SetFloat("bgmVolume", 0.3f);
        }
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);

        {
            engine::log::Capture cap;
            Prefs p(File(), std::chrono::milliseconds(50));
            EXPECT_FALSE(p.MovedAside().has_value());
            EXPECT_FLOAT_EQ(p.GetFloat("bgmVolume", 1.0f), c.readable ? 0.3f : 1.0f);
            p.SetFloat("effectVolume", 0.5f);
            p.SetString("name", "Zoë");
            EXPECT_FLOAT_EQ(p.GetFloat("effectVolume", 1.0f), 0.5f) << "kept, not lost";
            EXPECT_EQ(p.GetString("name"), "Zoë");
            EXPECT_EQ(p.Unsaved(), 2u);
            EXPECT_TRUE(cap.Contains(Level::Warning, "kept in memory") ||
                        cap.Contains(Level::Error, "in memory"));
            p.Poll();
            EXPECT_FALSE(p.Flush()) << "still locked";

            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            if (c.readable) {
                EXPECT_TRUE(p.Flush());
            } else {
                // Without a Flush: the next frame after the retry interval writes them.
                std::this_thread::sleep_for(Prefs::kRetryInterval + std::chrono::milliseconds(50));
                p.Poll();
            }
            EXPECT_TRUE(p.Persistent());
            EXPECT_FLOAT_EQ(p.GetFloat("bgmVolume", 1.0f), 0.3f) << "the file's own settings are there again";
        }
        Prefs again(File());
        EXPECT_FLOAT_EQ(again.GetFloat("bgmVolume", 1.0f), 0.3f);
        EXPECT_FLOAT_EQ(again.GetFloat("effectVolume", 1.0f), 0.5f);
        EXPECT_EQ(again.GetString("name"), "Zoë");
        EXPECT_TRUE(Aside().empty());
    }
}

// A full disk: the file stays, the write waits in memory with a warning and goes in once there is room.
// The disk is a small tmpfs in a mount namespace of this process when it may mount one (as root); else a
// file size limit (RLIMIT_FSIZE) makes the writes fail the same way.
TEST_F(PrefsTest, AFullDiskKeepsTheFileAndWritesOnceThereIsRoom) {
    fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    // VOK_NO_TMPFS=1 takes the second way where the first would work.
    bool tmpfs = !std::getenv("VOK_NO_TMPFS") && ::unshare(CLONE_NEWNS) == 0 &&
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                 ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") == 0;
    RecordProperty("full_disk", tmpfs ? "tmpfs" : "RLIMIT_FSIZE");
    std::cout << "full disk made with " << (tmpfs ? "a 512 KiB tmpfs" : "RLIMIT_FSIZE") << "\n";
    fs::path file = disk / Prefs::kFileName;
    const std::string big(96 * 1024, 'b');
    {
        Prefs p(file);
        p.SetFloat("bgmVolume", 0.3f);
        ASSERT_TRUE(p.Persistent());

        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        auto sigxfsz = std::signal(SIGXFSZ, SIG_IGN);
        fs::path filler = disk / "filler";
        if (tmpfs) {
            std::ofstream out(filler, std::ios::binary);
            std::string block(4096, 'f');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        } else {
            rlimit small = old;
            small.rlim_cur = static_cast<rlim_t>(fs::file_size(file) + 8192);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }

        engine::log::Capture cap;
        p.SetString("big", big);
        p.SetInt("level", 7);
        EXPECT_EQ(p.Unsaved(), 2u);
        EXPECT_FALSE(p.Persistent());
        EXPECT_EQ(p.GetString("big"), big);
        EXPECT_EQ(p.GetInt("level"), 7);
        EXPECT_EQ(cap.Count("kept in memory"), 1u) << "one warning, not one a write";
        EXPECT_TRUE(fs::exists(file));
        EXPECT_FALSE(p.Flush());

        if (tmpfs)
            fs::remove(filler);
        else
            ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, sigxfsz);
        EXPECT_TRUE(p.Flush());
        EXPECT_TRUE(p.Persistent());
    }
    {
        Prefs again(file);
        EXPECT_FALSE(again.MovedAside().has_value());
        EXPECT_FLOAT_EQ(again.GetFloat("bgmVolume", 1.0f), 0.3f);
        EXPECT_EQ(again.GetString("big"), big);
        EXPECT_EQ(again.GetInt("level"), 7);
    }
    if (tmpfs) ::umount2(disk.c_str(), MNT_DETACH);
}

}  // namespace
