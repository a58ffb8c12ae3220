#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Thrown inside the opening sequence only; the constructor turns it into a move-aside.
struct Unusable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK)
            throw Unusable(sqlite3_errmsg(db));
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

std::string Stamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

struct Prefs::Db {
    sqlite3* db = nullptr;
    Stmt get, set, has, del, delAll;

    ~Db() {
        // Statements first: a connection with live statements does not close.
        get = {};
        set = {};
        has = {};
        del = {};
        delAll = {};
        sqlite3_close_v2(db);
    }

    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db);
            sqlite3_free(err);
            throw Unusable(msg);
        }
    }

    void Prepare() {
        get = Stmt(db, "SELECT kind, value FROM prefs WHERE key = ?1");
        set = Stmt(db,
                   "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        has = Stmt(db, "SELECT 1 FROM prefs WHERE key = ?1");
        del = Stmt(db, "DELETE FROM prefs WHERE key = ?1");
        delAll = Stmt(db, "DELETE FROM prefs");
    }

    const char* Error() const { return sqlite3_errmsg(db); }
};

Prefs::Prefs(fs::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (!OpenFile()) {
        MoveAside();
        if (!movedAside_ || !OpenFile()) {
            log::Error("Prefs: cannot use " + file_.string() + "; settings are kept in memory for this run");
            OpenMemory();
        }
    }
}

std::unique_ptr<Prefs> Prefs::OpenInFolder(const fs::path& dataFolder) {
    return std::make_unique<Prefs>(dataFolder / kFileName);
}

Prefs::~Prefs() = default;

Prefs* Prefs::Current() {
    return SingleInstance<Prefs>::Current();
}

bool Prefs::OpenFile() {
    auto db = std::make_unique<Db>();
    try {
        // SQLITE_OPEN_EXRESCODE is not needed: any failure here means the file is unusable.
        int rc = sqlite3_open_v2(file_.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) throw Unusable(db->db ? db->Error() : sqlite3_errstr(rc));
        // A file that opened read-only takes no settings: as good as unreadable for a store.
        if (sqlite3_db_readonly(db->db, "main") != 0) throw Unusable("the file is read-only");
        sqlite3_busy_timeout(db->db, 2000);
        // Everything is checked before anything is written, so that a file moved aside is kept exactly
        // as it was found.
        {
            Stmt check(db->db, "PRAGMA quick_check");
            int step = sqlite3_step(check.get());
            if (step != SQLITE_ROW) throw Unusable(db->Error());
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
            if (!text || std::string_view(text) != "ok")
                throw Unusable(text ? text : "integrity check failed");
        }
        bool hasTable = false;
        {
            Stmt find(db->db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
            hasTable = sqlite3_step(find.get()) == SQLITE_ROW;
        }
        // The store never makes triggers; one in the file would run its own statements on every write,
        // a loop without end among them.
        {
            Stmt find(db->db, "SELECT 1 FROM sqlite_schema WHERE type = 'trigger'");
            if (sqlite3_step(find.get()) == SQLITE_ROW) throw Unusable("the file holds triggers");
        }
        // A table of that name with other columns fails here, while preparing.
        if (hasTable) db->Prepare();
        // Full sync in WAL mode makes each commit durable on its own, power loss included; settings
        // are written seldom enough for the fsync per write not to matter.
        db->Exec("PRAGMA journal_mode = WAL");
        db->Exec("PRAGMA synchronous = FULL");
        if (!hasTable) {
            db->Exec(
                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT "
                "ROWID");
            db->Prepare();
        }
    } catch (const Unusable& e) {
        log::Warning("Prefs: " + file_.string() + " is not a usable settings store: " + e.what());
        return false;
    }
    db_ = std::move(db);
    persistent_ = true;
    return true;
}

void Prefs::OpenMemory() {
    auto db = std::make_unique<Db>();
    try {
        if (sqlite3_open_v2(":memory:", &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
            SQLITE_OK)
            throw Unusable("cannot open an in-memory database");
        db->Exec(
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
        db->Prepare();
    } catch (const Unusable& e) {
        // Only allocation failure gets here; nothing else can be done for the settings.
        throw std::runtime_error(std::string("Prefs: ") + e.what());
    }
    db_ = std::move(db);
    persistent_ = false;
}

void Prefs::MoveAside() {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file_, ec))) return;
    std::string base = file_.string() + ".corrupt-" + Stamp();
    fs::path aside = base;
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(file_, aside, ec);
    if (ec) {
        log::Warning("Prefs: cannot move " + file_.string() + " aside: " + ec.message());
        return;
    }
    // The journal files belong to the old contents: left behind, SQLite would replay them into the new
    // empty store. The shared-memory index is rebuilt from the journal, so it can simply go.
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path side = file_.string() + suffix;
        if (fs::exists(side, ec)) fs::rename(side, aside.string() + suffix, ec);
    }
    fs::remove(file_.string() + "-shm", ec);
    movedAside_ = aside;
    log::Warning("Prefs: moved the unusable settings store to " + aside.string() +
                 "; starting with an empty one, defaults apply");
}

template <typename T>
std::optional<T> Prefs::Read(std::string_view key, Kind kind) const {
    sqlite3_stmt* s = db_->get.get();
    ResetOnExit reset{s};
    BindKey(s, key);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
        log::Error("Prefs: reading \"" + std::string(key) + "\" failed: " + db_->Error());
        return std::nullopt;
    }
    if (sqlite3_column_type(s, 0) != SQLITE_INTEGER || sqlite3_column_int64(s, 0) != static_cast<int>(kind))
        return std::nullopt;
    // A row this store did not write (the file was edited, or comes from elsewhere) may hold a value
    // that its kind cannot: it reads as absent, like a value of another type, rather than converted.
    const int type = sqlite3_column_type(s, 1);
    if constexpr (std::is_same_v<T, float>) {
        // SQLite keeps a NaN as NULL.
        if (type == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
        if (type != SQLITE_FLOAT) return std::nullopt;
        double d = sqlite3_column_double(s, 1);
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
        return static_cast<float>(d);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (type != SQLITE_INTEGER) return std::nullopt;
        sqlite3_int64 i = sqlite3_column_int64(s, 1);
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(i);
    } else {
        if (type != SQLITE_BLOB && type != SQLITE_TEXT) return std::nullopt;
        auto p = reinterpret_cast<const char*>(sqlite3_column_blob(s, 1));
        return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    }
}

template <typename Bind>
void Prefs::Write(std::string_view key, Kind kind, Bind bind) {
    sqlite3_stmt* s = db_->set.get();
    ResetOnExit reset{s};
    BindKey(s, key);
    sqlite3_bind_int(s, 2, static_cast<int>(kind));
    bind(s);
    if (sqlite3_step(s) != SQLITE_DONE)
        log::Error("Prefs: writing \"" + std::string(key) + "\" failed: " + db_->Error());
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    return Read<float>(key, Kind::Float).value_or(defaultValue);
}

std::int32_t Prefs::GetInt(std::string_view key, std::int32_t defaultValue) const {
    return Read<std::int32_t>(key, Kind::Int).value_or(defaultValue);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    auto v = Read<std::string>(key, Kind::String);
    return v ? std::move(*v) : std::string(defaultValue);
}

void Prefs::SetFloat(std::string_view key, float value) {
    Write(key, Kind::Float, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void Prefs::SetInt(std::string_view key, std::int32_t value) {
    Write(key, Kind::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); });
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    // Stored as a blob so that bytes which are not valid UTF-8, and embedded NULs, come back unchanged.
    Write(key, Kind::String, [&](sqlite3_stmt* s) {
        sqlite3_bind_blob(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

bool Prefs::HasKey(std::string_view key) const {
    sqlite3_stmt* s = db_->has.get();
    ResetOnExit reset{s};
    BindKey(s, key);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        log::Error("Prefs: reading \"" + std::string(key) + "\" failed: " + db_->Error());
    return rc == SQLITE_ROW;
}

void Prefs::DeleteKey(std::string_view key) {
    sqlite3_stmt* s = db_->del.get();
    ResetOnExit reset{s};
    BindKey(s, key);
    if (sqlite3_step(s) != SQLITE_DONE)
        log::Error("Prefs: deleting \"" + std::string(key) + "\" failed: " + db_->Error());
}

void Prefs::DeleteAll() {
    sqlite3_stmt* s = db_->delAll.get();
    ResetOnExit reset{s};
    if (sqlite3_step(s) != SQLITE_DONE) log::Error(std::string("Prefs: clearing failed: ") + db_->Error());
}

}  // namespace engine
