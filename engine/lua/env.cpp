#include "engine/lua/env.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/lua/detail/state.h"
#include "engine/lua/globals.h"
#include "engine/lua/object.h"
#include "engine/lua/stack.h"
#include "engine/lua/values.h"

namespace engine::lua {
namespace {

// Per tick: the incremental collector step (in KB of allocation credit) and how many tracked host
// objects are checked at least. Both keep the tick well under a microsecond when little has changed.
// On top of the slice, a tick checks two entries for each one that joined since the last tick: the
// scan then goes round the list faster than it grows, so what it keeps is bounded by the objects
// scripts can still reach (or the collector has not yet freed), at a constant cost per object.
constexpr int kGcStepKb = 16;
// The collector's pause: a new cycle starts when the heap reaches this percentage of what the last
// one left. Every script value of a host object has a finalizer, and Lua counts values awaiting
// finalization as live when it sets that threshold, so at Lua's default (200) a script that keeps
// making such values grows the heap without end. Below 200 the growth is bounded (at 190, to about ten
// times what is really live) for about a tenth more collection work.
constexpr int kGcPause = 190;
constexpr std::size_t kTrackSlice = 32;
constexpr std::size_t kChecksPerTracked = 2;

// package.searchers entry; upvalue 1 holds the Searcher.
int SearcherEntry(lua_State* L) {
    auto* fn = static_cast<Env::Searcher*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* name = luaL_checkstring(L, 1);
    bool failed = false;
    bool found = false;
    {
        std::string message;
        std::optional<std::string> text;
        try {
            text = (*fn)(name);
        } catch (...) {
            if (detail::InLuaUnwind()) throw;
            message = detail::HostErrorMessage();
            failed = true;
        }
        if (failed) {
            lua_pushfstring(L, "error reading module '%s': %s", name, message.c_str());
        } else if (text) {
            found = true;
            const std::string chunk = std::string("@") + name;
            if (luaL_loadbufferx(L, text->data(), text->size(), chunk.c_str(), "t") != LUA_OK) {
                lua_pushfstring(L, "error loading module '%s':\n\t%s", name, lua_tostring(L, -1));
                failed = true;
            }
        }
    }
    if (failed) return lua_error(L);
    if (!found) {
        lua_pushfstring(L, "no module '%s' in the script source", name);
        return 1;
    }
    lua_pushstring(L, name);
    return 2;
}

int SearcherGc(lua_State* L) {
    std::destroy_at(static_cast<Env::Searcher*>(lua_touserdata(L, 1)));
    return 0;
}

std::string PopError(lua_State* L, std::string* traceback) {
    std::size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    std::string all = text ? std::string(text, n) : std::string("(error object is not a string)");
    lua_pop(L, 1);
    const auto at = all.find("\nstack traceback:");
    if (at == std::string::npos) return all;
    if (traceback) *traceback = all.substr(at + 1);
    return all.substr(0, at);
}

// The environment whose scripts are to stop at their next instruction, or null. An atomic pointer,
// so that a signal handler may set it.
std::atomic<detail::EnvState*> g_interrupted{nullptr};

// The count hook of a pending interrupt. Each thread of the environment carries it until it fires
// there once; only the first to fire for the request raises the error.
void InterruptHook(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    detail::EnvState* s = *static_cast<detail::EnvState**>(lua_getextraspace(L));
    if (!g_interrupted.compare_exchange_strong(s, nullptr)) return;
    lua_sethook(s->L, nullptr, 0, 0);
    lua_sethook(s->hostL, nullptr, 0, 0);
    luaL_error(L, "interrupted");
}

}  // namespace

Env::Env() : state_(std::make_unique<detail::EnvState>()) {
    L_ = luaL_newstate();
    if (!L_) throw std::bad_alloc();
    alive_ = std::make_shared<detail::EnvState*>(state_.get());
    state_->L = L_;
    state_->alive = alive_;
    *static_cast<detail::EnvState**>(lua_getextraspace(L_)) = state_.get();
    luaL_openlibs(L_);
    lua_gc(L_, LUA_GCINC, kGcPause, 0, 0);  // 0: Lua's own step multiplier and size

    // The callback thread shares the main state's extra space (so StateOf works on it) and keeps
    // room for an outermost call's function and arguments reserved above its handler.
    state_->hostL = lua_newthread(L_);
    luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pushcfunction(state_->hostL, &detail::MessageHandler);
    if (!lua_checkstack(state_->hostL, detail::kHostCallSlots)) throw std::bad_alloc();

    // One script value per host object: a cache with weak values, so that scripts alone decide how
    // long a userdata lives.
    state_->cache.Open(L_);

    // Modules come from the built-in registry (package.preload) and the host's searchers only: the
    // default path and C-library searchers would load files from the working directory.
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "searchers");
    for (lua_Integer i = static_cast<lua_Integer>(lua_rawlen(L_, -1)); i > 1; --i) {
        lua_pushnil(L_);
        lua_rawseti(L_, -2, i);
    }
    lua_pop(L_, 2);

    OpenValueTypes(L_);
    PublishRegistry(L_);
}

Env::~Env() {
    ClearInterrupt();
    *alive_ = nullptr;
    {
        std::lock_guard lock(state_->releases->mu);
        state_->releases->open = false;
        state_->releases->refs.clear();
    }
    lua_close(L_);
}

void Env::AddBuiltin(const std::string& name, Opener open) {
    luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L_, open);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
}

void Env::AddSearcher(Searcher searcher) {
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "searchers");
    void* p = lua_newuserdatauv(L_, sizeof(Searcher), 0);
    new (p) Searcher(std::move(searcher));
    lua_createtable(L_, 0, 1);
    lua_pushcfunction(L_, &SearcherGc);
    lua_setfield(L_, -2, "__gc");
    lua_setmetatable(L_, -2);
    lua_pushcclosure(L_, &SearcherEntry, 1);
    lua_rawseti(L_, -2, static_cast<lua_Integer>(lua_rawlen(L_, -2)) + 1);
    lua_pop(L_, 2);
}

void Env::DoString(std::string_view text, const std::string& chunkName) {
    struct Running {
        int& n;
        ~Running() { --n; }
    } running{++chunks_};
    Publish();
    const int top = lua_gettop(L_);
    lua_pushcfunction(L_, &detail::MessageHandler);
    if (luaL_loadbufferx(L_, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
        std::string msg = PopError(L_, nullptr);
        lua_settop(L_, top);
        throw Error(msg);
    }
    if (lua_pcall(L_, 0, 0, top + 1) != LUA_OK) {
        std::string tb;
        std::string msg = PopError(L_, &tb);
        lua_settop(L_, top);
        throw Error(msg, tb);
    }
    lua_settop(L_, top);
}

std::string Env::Traceback() {
    const int top = lua_gettop(L_);
    if (lua_getglobal(L_, "debug") != LUA_TTABLE || lua_getfield(L_, -1, "traceback") != LUA_TFUNCTION) {
        lua_settop(L_, top);
        throw Error("the Lua debug library is not reachable");
    }
    if (lua_pcall(L_, 0, 1, 0) != LUA_OK) {
        std::string msg = PopError(L_, nullptr);
        lua_settop(L_, top);
        throw Error(msg);
    }
    std::size_t n = 0;
    const char* s = lua_tolstring(L_, -1, &n);
    std::string out = s ? std::string(s, n) : std::string();
    lua_settop(L_, top);
    return out;
}

void Env::Tick() {
    std::vector<int> refs;
    {
        std::lock_guard lock(state_->releases->mu);
        refs.swap(state_->releases->refs);
    }
    for (int r : refs) luaL_unref(L_, LUA_REGISTRYINDEX, r);

    lua_gc(L_, LUA_GCSTEP, kGcStepKb);

    // Entries of objects that died, or whose userdata was collected, leave the cache.
    state_->cache.Prune(L_, kTrackSlice, kChecksPerTracked);
}

void Env::Publish() {
    PublishRegistry(L_);
}

void Env::RequestInterrupt() noexcept {
    if (chunks_ == 0 && state_->hostDepth == 0) return;  // nothing to stop: the next script runs as usual
    g_interrupted.store(state_.get());
    // Callbacks run on the host thread, chunks on the main one; coroutines made while the hook is
    // set inherit it and drop it at their first instruction.
    lua_sethook(state_->hostL, &InterruptHook, LUA_MASKCOUNT, 1);
    lua_sethook(L_, &InterruptHook, LUA_MASKCOUNT, 1);
}

void Env::ClearInterrupt() noexcept {
    detail::EnvState* mine = state_.get();
    if (!g_interrupted.compare_exchange_strong(mine, nullptr)) return;
    lua_sethook(state_->hostL, nullptr, 0, 0);
    lua_sethook(L_, nullptr, 0, 0);
}

int Env::CallbackStackTop() const {
    return lua_gettop(state_->hostL);
}

std::size_t Env::PendingReleases() const {
    std::lock_guard lock(state_->releases->mu);
    return state_->releases->refs.size();
}

std::size_t Env::TrackedObjects() const {
    return state_->cache.tracked();
}

#define VOK_LUA_DEFINE_FUNCTION(Sig) template std::function<Sig> Env::GetFunction<Sig>(const std::string&);
VOK_LUA_ENV_FUNCTIONS(VOK_LUA_DEFINE_FUNCTION)
#undef VOK_LUA_DEFINE_FUNCTION
#define VOK_LUA_DEFINE_GLOBAL(T) template T Env::GetGlobal<T>(const std::string&);
VOK_LUA_ENV_GLOBALS(VOK_LUA_DEFINE_GLOBAL)
#undef VOK_LUA_DEFINE_GLOBAL

}  // namespace engine::lua
