// The persistent key-value settings store: one SQLite file in the data folder holding floats, ints and
// strings under string keys. Every write is committed before the setter returns, so nothing waits for a
// flush and a crash or a kill loses no completed write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/single_instance.h"

namespace engine {

class Prefs {
public:
    // The store's file name inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite";

    // Opens the store at `file`, creating it (and its folder) when missing. A file that is not a
    // readable, writable settings store (a database holding triggers counts as none) is renamed aside
    // (see MovedAside) and an empty store takes its place, with a warning in the log. When even that
    // fails the store lives in memory for this run, with an error in the log: reads give the defaults
    // and writes last until the process ends.
    explicit Prefs(std::filesystem::path file);
    // The store in `dataFolder`/prefs.sqlite.
    static std::unique_ptr<Prefs> OpenInFolder(const std::filesystem::path& dataFolder);

    ~Prefs();
    Prefs(const Prefs&) = delete;

    // The open store, or null: the app opens the one of its data folder at start, and the parts of the
    // game that keep settings find it here. One is open at a time (engine/core/single_instance.h).
    static Prefs* Current();
    Prefs& operator=(const Prefs&) = delete;

    // A value stored under `key` with another type reads as absent: the default is returned. So does a
    // value that the type cannot hold, which only an edited file has (an integer beyond 32 bits).
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // A set replaces whatever was stored under `key`, whatever its type. A failed write is logged at
    // error level; the store keeps its previous value.
    void SetFloat(std::string_view key, float value);
    void SetInt(std::string_view key, std::int32_t value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    const std::filesystem::path& File() const { return file_; }
    // False when the store fell back to memory because no file could be used.
    bool Persistent() const { return persistent_; }
    // Where the corrupt file of this open was moved, when it was.
    const std::optional<std::filesystem::path>& MovedAside() const { return movedAside_; }

private:
    struct Db;
    enum class Kind { Float, Int, String };

    template <typename T>
    std::optional<T> Read(std::string_view key, Kind kind) const;
    template <typename Bind>
    void Write(std::string_view key, Kind kind, Bind bind);
    bool OpenFile();
    void OpenMemory();
    void MoveAside();

    SingleInstance<Prefs> instance_{this, "a settings store"};
    std::filesystem::path file_;
    std::unique_ptr<Db> db_;
    bool persistent_ = false;
    std::optional<std::filesystem::path> movedAside_;
};

}  // namespace engine
