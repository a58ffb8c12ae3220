#include "engine/prefs/prefs_file.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/log.h"

namespace engine::prefs {
namespace {

class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, const char* sql, int& rc) {
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(Stmt&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    Stmt& operator=(Stmt&& o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Leaves a cached statement ready for its next use whatever way the caller leaves.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

void BindKey(sqlite3_stmt* s, std::string_view key) {
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

bool Done(int rc) {
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// A failure of the opening sequence, with the state it leaves the file in.
struct OpenFailure {
    FileState state;
    std::string why;
};

// What a failed step says about the file: damage, or a file that is only out of reach for now.
FileState StateOf(int rc) {
    return IsDamage(rc) ? FileState::Damaged : FileState::Unavailable;
}

constexpr const char* kCreate =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

}  // namespace

bool IsDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

struct PrefsFile::Statements {
    Stmt get, set, has, del, delAll;

    // SQLITE_ERROR here means a table of that name with other columns.
    int Prepare(sqlite3* db) {
        int rc = SQLITE_OK;
        get = Stmt(db, "SELECT kind, value FROM prefs WHERE key = ?1", rc);
        if (rc == SQLITE_OK)
            set = Stmt(db,
                       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       rc);
        if (rc == SQLITE_OK) has = Stmt(db, "SELECT 1 FROM prefs WHERE key = ?1", rc);
        if (rc == SQLITE_OK) del = Stmt(db, "DELETE FROM prefs WHERE key = ?1", rc);
        if (rc == SQLITE_OK) delAll = Stmt(db, "DELETE FROM prefs", rc);
        return rc;
    }
};

PrefsFile::PrefsFile(sqlite3* db) : db_(db) {}

PrefsFile::~PrefsFile() {
    stmts_.reset();  // statements first: a connection with live statements does not close
    sqlite3_close_v2(db_);
}

std::unique_ptr<PrefsFile> PrefsFile::Open(const std::filesystem::path& file, int busyMs, FileState& state,
                                           std::string& why) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<PrefsFile> f(new PrefsFile(raw));
    try {
        auto check = [&](int code) {
            if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
                throw OpenFailure{StateOf(code), f->Error()};
        };
        if (rc != SQLITE_OK) throw OpenFailure{StateOf(rc), raw ? f->Error() : sqlite3_errstr(rc)};
        sqlite3_busy_timeout(raw, busyMs);
        // Everything is checked before anything is written, so that a file moved aside is kept exactly
        // as it was found.
        {
            Stmt quick(raw, "PRAGMA quick_check", rc);
            check(rc);
            rc = sqlite3_step(quick.get());
            check(rc);
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(quick.get(), 0));
            if (rc != SQLITE_ROW || !text || std::string_view(text) != "ok")
                throw OpenFailure{FileState::Damaged, text ? text : "integrity check failed"};
        }
        bool hasTable = false;
        {
            Stmt find(raw, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", rc);
            check(rc);
            rc = sqlite3_step(find.get());
            check(rc);
            hasTable = rc == SQLITE_ROW;
        }
        // The store never makes triggers; one in the file would run its own statements on every write,
        // a loop without end among them.
        {
            Stmt find(raw, "SELECT 1 FROM sqlite_schema WHERE type = 'trigger'", rc);
            check(rc);
            rc = sqlite3_step(find.get());
            check(rc);
            if (rc == SQLITE_ROW) throw OpenFailure{FileState::Foreign, "the file holds triggers"};
        }
        if (hasTable) {
            auto stmts = std::make_unique<Statements>();
            rc = stmts->Prepare(raw);
            if ((rc & 0xff) == SQLITE_ERROR) throw OpenFailure{FileState::Foreign, f->Error()};
            check(rc);
            f->stmts_ = std::move(stmts);
        }
        state = FileState::ReadOnly;
        if (sqlite3_db_readonly(raw, "main") != 0) {
            why = "the file is read-only";
            return f;
        }
        // From here on the file is sound: what fails now (a lock, a full disk) leaves it readable as it is.
        // Full sync in WAL mode makes each commit durable on its own, power loss included; settings are
        // written seldom enough for the fsync per write not to matter.
        for (const char* sql : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"}) {
            if (sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
                why = f->Error();
                return f;
            }
        }
        if (!hasTable) {
            if (sqlite3_exec(raw, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
                why = f->Error();
                return f;
            }
            auto stmts = std::make_unique<Statements>();
            rc = stmts->Prepare(raw);
            if (rc != SQLITE_OK) {
                why = f->Error();
                return f;
            }
            f->stmts_ = std::move(stmts);
        }
        f->writable_ = true;
        state = FileState::ReadWrite;
        why.clear();
        return f;
    } catch (const OpenFailure& e) {
        state = e.state;
        why = e.why;
        return nullptr;
    }
}

void PrefsFile::SetBusyTimeout(int ms) {
    sqlite3_busy_timeout(db_, ms);
}

std::string PrefsFile::Error() const {
    // A write refused before it reached SQLite (there is no table to take it) leaves SQLite without one.
    if (sqlite3_errcode(db_) == SQLITE_OK && !stmts_) return "the file has no settings table";
    return sqlite3_errmsg(db_);  // "out of memory" without a connection
}

std::optional<Value> PrefsFile::Read(std::string_view key, Kind kind) const {
    if (!stmts_) return std::nullopt;
    sqlite3_stmt* s = stmts_->get.get();
    ResetOnExit reset{s};
    BindKey(s, key);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
        log::Error("Prefs: reading \"" + std::string(key) + "\" failed: " + Error());
        return std::nullopt;
    }
    if (sqlite3_column_type(s, 0) != SQLITE_INTEGER || sqlite3_column_int64(s, 0) != static_cast<int>(kind))
        return std::nullopt;
    // A row this store did not write (the file was edited, or comes from elsewhere) may hold a value
    // that its kind cannot: it reads as absent, like a value of another type, rather than converted.
    Value v;
    v.kind = kind;
    const int type = sqlite3_column_type(s, 1);
    switch (kind) {
        case Kind::Float: {
            // SQLite keeps a NaN as NULL.
            if (type == SQLITE_NULL) {
                v.number = std::numeric_limits<double>::quiet_NaN();
                return v;
            }
            if (type != SQLITE_FLOAT) return std::nullopt;
            double d = sqlite3_column_double(s, 1);
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
            v.number = d;
            return v;
        }
        case Kind::Int: {
            if (type != SQLITE_INTEGER) return std::nullopt;
            sqlite3_int64 i = sqlite3_column_int64(s, 1);
            if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            v.integer = i;
            return v;
        }
        case Kind::String: {
            if (type != SQLITE_BLOB && type != SQLITE_TEXT) return std::nullopt;
            auto p = reinterpret_cast<const char*>(sqlite3_column_blob(s, 1));
            v.text.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
            return v;
        }
    }
    return std::nullopt;
}

bool PrefsFile::Has(std::string_view key) const {
    if (!stmts_) return false;
    sqlite3_stmt* s = stmts_->has.get();
    ResetOnExit reset{s};
    BindKey(s, key);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        log::Error("Prefs: reading \"" + std::string(key) + "\" failed: " + Error());
    return rc == SQLITE_ROW;
}

bool PrefsFile::Put(std::string_view key, const Value& v) {
    if (!stmts_) return false;
    sqlite3_stmt* s = stmts_->set.get();
    ResetOnExit reset{s};
    BindKey(s, key);
    sqlite3_bind_int(s, 2, static_cast<int>(v.kind));
    switch (v.kind) {
        case Kind::Float:
            sqlite3_bind_double(s, 3, v.number);
            break;
        case Kind::Int:
            sqlite3_bind_int64(s, 3, v.integer);
            break;
        case Kind::String:
            // A blob, so that bytes which are not valid UTF-8, and embedded NULs, come back unchanged.
            sqlite3_bind_blob64(s, 3, v.text.data(), v.text.size(), SQLITE_TRANSIENT);
            break;
    }
    return Done(sqlite3_step(s));
}

bool PrefsFile::Erase(std::string_view key) {
    if (!stmts_) return false;
    sqlite3_stmt* s = stmts_->del.get();
    ResetOnExit reset{s};
    BindKey(s, key);
    return Done(sqlite3_step(s));
}

bool PrefsFile::EraseAll() {
    if (!stmts_) return false;
    sqlite3_stmt* s = stmts_->delAll.get();
    ResetOnExit reset{s};
    return Done(sqlite3_step(s));
}

bool PrefsFile::Begin() {
    // The write lock now, or a failure now: not halfway through the batch.
    return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool PrefsFile::Commit() {
    return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void PrefsFile::Rollback() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace engine::prefs
