// The settings store's SQLite file, inside Prefs: opening it with every check made before anything is
// written, how a failure is to be taken (a damaged file, or one that is only busy or on a full disk), and
// the few statements the store runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace engine::prefs {

enum class Kind { Float = 0, Int = 1, String = 2 };

struct Value {
    Kind kind = Kind::Float;
    double number = 0;
    std::int64_t integer = 0;
    std::string text;
};

// What an open found.
enum class FileState {
    ReadWrite,    // the store, ready
    ReadOnly,     // readable; writes cannot go in now (locked, full disk, no write permission)
    Unavailable,  // cannot be read now (locked, a folder in the way, no permission): keep it, try later
    Damaged,      // SQLite calls it corrupt or not a database: only such a file is moved aside
    Foreign,      // a sound database that is not a settings store (other columns, triggers)
};

class PrefsFile {
public:
    // Opens `file`, creating it when missing, waiting up to `busyMs` for another connection's lock. Gives
    // a connection for ReadWrite and ReadOnly, else null; `state` and `why` say what was found.
    static std::unique_ptr<PrefsFile> Open(const std::filesystem::path& file, int busyMs, FileState& state,
                                           std::string& why);
    ~PrefsFile();
    PrefsFile(const PrefsFile&) = delete;
    PrefsFile& operator=(const PrefsFile&) = delete;

    bool writable() const { return writable_; }
    // How long a statement waits for another connection's lock before it gives up.
    void SetBusyTimeout(int ms);

    // A value stored under `key` of `kind`, or nothing (absent, of another kind, or not what the kind can
    // hold). A failed read is logged and reads as absent.
    std::optional<Value> Read(std::string_view key, Kind kind) const;
    bool Has(std::string_view key) const;

    // Writes: false when the file did not take them (Error says why).
    bool Put(std::string_view key, const Value& v);
    bool Erase(std::string_view key);
    bool EraseAll();
    bool Begin();
    bool Commit();
    void Rollback();
    std::string Error() const;

private:
    struct Statements;
    explicit PrefsFile(sqlite3* db);

    sqlite3* db_;
    std::unique_ptr<Statements> stmts_;  // null while the file has no table (read-only, new)
    bool writable_ = false;
};

// Whether a SQLite result code means the file itself is damaged.
bool IsDamage(int code);

}  // namespace engine::prefs
