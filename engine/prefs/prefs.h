// The persistent key-value settings store: one SQLite file in the data folder holding floats, ints and
// strings under string keys. Every write is committed before the setter returns, so nothing waits for a
// flush and a crash or a kill loses no completed write. A write the file cannot take now (another process
// holds a lock, the disk is full) is kept in memory, read back from there, and written as soon as the file
// takes it: no setting is lost while the process runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"

namespace engine {
namespace prefs {
struct Value;
}

class Prefs : public Subsystem {
public:
    // The store's file name inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite";
    // How long an open or a write waits for another process's lock before it gives up for now.
    static constexpr std::chrono::milliseconds kBusyTimeout{2000};
    // How often settings kept in memory are tried again (from Poll, or from the next write).
    static constexpr std::chrono::milliseconds kRetryInterval{1000};

    // Opens the store at `file`, creating it (and its folder) when missing. Only a file that SQLite finds
    // damaged (corrupt, or not a database at all) or that is a sound database but no settings store
    // (other columns, triggers) is renamed aside (see MovedAside), with a warning, and an empty store
    // takes its place. A file that is locked by another process is waited for up to `busyTimeout`, then
    // read as far as it can be (read-only, or not at all) and kept; so is one on a full disk. Until the
    // file takes writes again the settings written live in memory, with a warning in the log.
    explicit Prefs(std::filesystem::path file, std::chrono::milliseconds busyTimeout = kBusyTimeout);
    // The store in `dataFolder`/prefs.sqlite.
    static std::unique_ptr<Prefs> OpenInFolder(const std::filesystem::path& dataFolder);

    // Writes what is still only in memory (see Flush); what cannot be written is reported as lost.
    ~Prefs() override;
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // The open store, or null: the app opens the one of its data folder at start, and the parts of the
    // game that keep settings find it here. One is open at a time (engine/core/single_instance.h).
    static Prefs* Current();

    // A value stored under `key` with another type reads as absent: the default is returned. So does a
    // value that the type cannot hold, which only an edited file has (an integer beyond 32 bits).
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // A set replaces whatever was stored under `key`, whatever its type. When the file cannot take it,
    // it is kept in memory (reads give it back) and written later.
    void SetFloat(std::string_view key, float value);
    void SetInt(std::string_view key, std::int32_t value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the settings kept in memory now, waiting for a lock up to the busy timeout (for a clean
    // exit, or before handing the file to someone else). True when nothing is left unwritten.
    bool Flush();
    // Frame step 2: settings kept in memory (or a file that could not be opened) are tried again, at most
    // once per kRetryInterval, without waiting for a lock.
    void Poll() override;

    const std::filesystem::path& File() const { return file_; }
    // True when every setting made so far is in the file.
    bool Persistent() const;
    // How many settings (sets and deletions) live only in memory for now.
    std::size_t Unsaved() const;
    // Where the damaged file of this store was moved, when it was.
    const std::optional<std::filesystem::path>& MovedAside() const { return movedAside_; }

private:
    struct State;

    // Writes `v` under `key` (a deletion when null), or keeps it in memory when the file cannot take it.
    void Store(std::string_view key, const prefs::Value* v);
    void WarnKept(std::string_view what);
    void Reopen(int busyMs);
    bool MoveAside();
    bool TryFlush(int busyMs);
    void RetryIfDue();

    SingleInstance<Prefs> instance_{this, "a settings store"};
    std::filesystem::path file_;
    std::chrono::milliseconds busyTimeout_;
    std::unique_ptr<State> s_;
    std::optional<std::filesystem::path> movedAside_;
};

}  // namespace engine
