#include "engine/prefs/prefs.h"

#include <ctime>
#include <map>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/prefs/prefs_file.h"

namespace engine {
namespace fs = std::filesystem;
using prefs::Kind;
using prefs::Value;

namespace {

std::string Stamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

int Ms(std::chrono::milliseconds d) {
    return static_cast<int>(d.count());
}

}  // namespace

struct Prefs::State {
    std::unique_ptr<prefs::PrefsFile> db;
    // What the file has not taken yet, newest value per key; a deletion is an empty value. `clearAll`: a
    // DeleteAll that comes before them.
    std::map<std::string, std::optional<Value>, std::less<>> pending;
    bool clearAll = false;
    bool warned = false;  // the log says that settings are kept in memory
    std::string problem;  // why the file does not take writes now
    std::chrono::steady_clock::time_point nextRetry{};

    bool Unsaved() const { return clearAll || !pending.empty(); }
    bool Writable() const { return db && db->writable(); }

    std::optional<Value> Lookup(std::string_view key, Kind kind) const {
        if (auto it = pending.find(key); it != pending.end()) {
            if (it->second && it->second->kind == kind) return it->second;
            return std::nullopt;
        }
        if (clearAll || !db) return std::nullopt;
        return db->Read(key, kind);
    }
};

Prefs::Prefs(fs::path file, std::chrono::milliseconds busyTimeout)
    : file_(std::move(file)), busyTimeout_(busyTimeout), s_(std::make_unique<State>()) {
    Reopen(Ms(busyTimeout_));
    if (!s_->db) {
        log::Error("Prefs: cannot use " + file_.string() + " now (" + s_->problem +
                   "); settings are kept in memory and written to it once it can be used");
        s_->warned = true;
    } else if (!s_->db->writable()) {
        log::Warning("Prefs: " + file_.string() + " does not take writes now (" + s_->problem +
                     "); its settings are read, new ones are kept in memory until it takes them");
        s_->warned = true;
    }
    s_->nextRetry = std::chrono::steady_clock::now() + kRetryInterval;
}

std::unique_ptr<Prefs> Prefs::OpenInFolder(const fs::path& dataFolder) {
    return std::make_unique<Prefs>(dataFolder / kFileName);
}

Prefs::~Prefs() {
    if (s_->Unsaved() && !Flush())
        log::Error("Prefs: " + std::to_string(Unsaved()) + " settings could not be written to " +
                   file_.string() + " (" + s_->problem + ") and are lost");
}

Prefs* Prefs::Current() {
    return SingleInstance<Prefs>::Current();
}

bool Prefs::Persistent() const {
    return s_->Writable() && !s_->Unsaved();
}

std::size_t Prefs::Unsaved() const {
    return s_->pending.size() + (s_->clearAll ? 1 : 0);
}

// Opens the file anew and keeps the connection when it is better than the one held. Only a damaged or
// foreign file is moved aside: a locked one, or one on a full disk, is the user's settings all the same.
void Prefs::Reopen(int busyMs) {
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    prefs::FileState state;
    std::string why;
    auto f = prefs::PrefsFile::Open(file_, busyMs, state, why);
    if (state == prefs::FileState::Damaged || state == prefs::FileState::Foreign) {
        log::Warning("Prefs: " + file_.string() + " is not a usable settings store: " + why);
        if (MoveAside()) f = prefs::PrefsFile::Open(file_, busyMs, state, why);
    }
    if (f && (!s_->db || (f->writable() && !s_->db->writable()))) s_->db = std::move(f);
    s_->problem = why;
}

bool Prefs::MoveAside() {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file_, ec))) return false;
    std::string base = file_.string() + ".corrupt-" + Stamp();
    fs::path aside = base;
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(file_, aside, ec);
    if (ec) {
        log::Warning("Prefs: cannot move " + file_.string() + " aside: " + ec.message());
        return false;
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
    return true;
}

// Everything kept in memory goes in one transaction: the file takes all of it or none.
bool Prefs::TryFlush(int busyMs) {
    State& s = *s_;
    if (!s.Writable()) Reopen(busyMs);
    if (!s.Unsaved()) return true;
    if (!s.Writable()) return false;
    s.db->SetBusyTimeout(busyMs);
    bool ok = s.db->Begin();
    if (ok && s.clearAll) ok = s.db->EraseAll();
    for (auto it = s.pending.begin(); ok && it != s.pending.end(); ++it)
        ok = it->second ? s.db->Put(it->first, *it->second) : s.db->Erase(it->first);
    if (ok) ok = s.db->Commit();
    if (!ok) {
        s.problem = s.db->Error();
        s.db->Rollback();
    }
    s.db->SetBusyTimeout(Ms(busyTimeout_));
    if (!ok) return false;
    s.pending.clear();
    s.clearAll = false;
    if (s.warned) log::Info("Prefs: the settings kept in memory are written to " + file_.string());
    s.warned = false;
    return true;
}

void Prefs::RetryIfDue() {
    auto now = std::chrono::steady_clock::now();
    if (now < s_->nextRetry) return;
    s_->nextRetry = now + kRetryInterval;
    TryFlush(0);  // a frame never waits for another process's lock
}

bool Prefs::Flush() {
    return TryFlush(Ms(busyTimeout_));
}

void Prefs::Poll() {
    if (s_->Unsaved() || !s_->db) RetryIfDue();
}

// The first write the file does not take says so; the next ones are quiet until it takes them again.
void Prefs::WarnKept(std::string_view what) {
    s_->nextRetry = std::chrono::steady_clock::now() + kRetryInterval;
    if (s_->warned) return;
    s_->warned = true;
    log::Warning("Prefs: " + file_.string() + " does not take writes now (" + s_->problem + "); " +
                 std::string(what) + " and later settings are kept in memory and written once it does");
}

void Prefs::Store(std::string_view key, const Value* v) {
    State& s = *s_;
    auto keep = [&] {
        if (v)
            s.pending[std::string(key)] = *v;
        else
            s.pending[std::string(key)] = std::nullopt;
    };
    if (s.Writable() && !s.Unsaved()) {
        if (v ? s.db->Put(key, *v) : s.db->Erase(key)) return;
        s.problem = s.db->Error();
        keep();
        return WarnKept("\"" + std::string(key) + "\"");
    }
    keep();
    RetryIfDue();
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    auto v = s_->Lookup(key, Kind::Float);
    return v ? static_cast<float>(v->number) : defaultValue;
}

std::int32_t Prefs::GetInt(std::string_view key, std::int32_t defaultValue) const {
    auto v = s_->Lookup(key, Kind::Int);
    return v ? static_cast<std::int32_t>(v->integer) : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    auto v = s_->Lookup(key, Kind::String);
    return v ? std::move(v->text) : std::string(defaultValue);
}

void Prefs::SetFloat(std::string_view key, float value) {
    Value v;
    v.kind = Kind::Float;
    v.number = value;
    Store(key, &v);
}

void Prefs::SetInt(std::string_view key, std::int32_t value) {
    Value v;
    v.kind = Kind::Int;
    v.integer = value;
    Store(key, &v);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Value v;
    v.kind = Kind::String;
    v.text = std::string(value);
    Store(key, &v);
}

bool Prefs::HasKey(std::string_view key) const {
    const State& s = *s_;
    if (auto it = s.pending.find(key); it != s.pending.end()) return it->second.has_value();
    if (s.clearAll || !s.db) return false;
    return s.db->Has(key);
}

void Prefs::DeleteKey(std::string_view key) {
    Store(key, nullptr);
}

void Prefs::DeleteAll() {
    State& s = *s_;
    if (s.Writable() && !s.Unsaved()) {
        if (s.db->EraseAll()) return;
        s.problem = s.db->Error();
        s.clearAll = true;
        return WarnKept("clearing every setting");
    }
    s.pending.clear();
    s.clearAll = true;
    RetryIfDue();
}

}  // namespace engine
