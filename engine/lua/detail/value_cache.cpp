#include "engine/lua/detail/value_cache.h"

#include <algorithm>
#include <utility>

#include "engine/lua/object.h"

namespace engine::lua::detail {

namespace {
// The table's first array size; it doubles when every slot is taken.
constexpr std::uint32_t kInitialSlots = 256;
}  // namespace

// --- SlotOverflow

void SlotOverflow::Set(std::uint64_t id, std::uint32_t slot) {
    if (count_ >= limit_) Resize(std::max<std::size_t>(16, entries_.size() * 2));
    for (std::size_t i = Home(id);; i = (i + 1) & Mask()) {
        Entry& e = entries_[i];
        if (e.id == id) {
            e.slot = slot;
            return;
        }
        if (e.id == 0) {
            e = {id, slot};
            ++count_;
            return;
        }
    }
}

bool SlotOverflow::Erase(std::uint64_t id, std::uint32_t slot) {
    if (count_ == 0) return false;
    std::size_t i = Home(id);
    for (;; i = (i + 1) & Mask()) {
        if (entries_[i].id == 0) return false;
        if (entries_[i].id == id) break;
    }
    if (entries_[i].slot != slot) return true;
    // Backward shift: later entries of the run that may sit in the freed place move up, so that no
    // search stops early at it.
    for (std::size_t j = (i + 1) & Mask();; j = (j + 1) & Mask()) {
        const Entry& e = entries_[j];
        if (e.id == 0) break;
        const std::size_t home = Home(e.id);
        // e may move to i when its home is not in the cyclic range (i, j].
        const bool between = i < j ? (home > i && home <= j) : (home > i || home <= j);
        if (!between) {
            entries_[i] = e;
            i = j;
        }
    }
    entries_[i] = {};
    --count_;
    return true;
}

void SlotOverflow::Resize(std::size_t capacity) {
    std::vector<Entry> old = std::exchange(entries_, std::vector<Entry>(capacity));
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    limit_ = capacity / 2;
    count_ = 0;
    for (const Entry& e : old)
        if (e.id != 0) Set(e.id, e.slot);
}

// --- SlotIndex

void SlotIndex::Set(std::uint64_t id, std::uint32_t slot) {
    if (count_ * 2 >= direct_.size()) Resize(std::max<std::size_t>(256, direct_.size() * 2));
    Entry& e = direct_[id & (direct_.size() - 1)];
    if (e.id == 0 || e.id == id) {
        count_ += e.id == 0;
        e = {id, slot};
        return;
    }
    const std::size_t before = overflow_.size();
    overflow_.Set(id, slot);
    count_ += overflow_.size() - before;
}

void SlotIndex::Erase(std::uint64_t id, std::uint32_t slot) {
    if (direct_.empty()) return;
    Entry& e = direct_[id & (direct_.size() - 1)];
    if (e.id == id) {
        if (e.slot != slot) return;
        e = {};
        --count_;
        return;
    }
    const std::size_t before = overflow_.size();
    overflow_.Erase(id, slot);
    count_ -= before - overflow_.size();
}

void SlotIndex::Resize(std::size_t capacity) {
    std::vector<Entry> old = std::exchange(direct_, std::vector<Entry>(capacity));
    SlotOverflow spilled = std::move(overflow_);
    overflow_.Clear();
    count_ = 0;
    for (const Entry& e : old)
        if (e.id != 0) Set(e.id, e.slot);
    spilled.ForEach([this](std::uint64_t id, std::uint32_t slot) { Set(id, slot); });
}

// --- ValueCache

void ValueCache::Open(lua_State* L) {
    lua_createtable(L, static_cast<int>(kInitialSlots), 0);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    capacity_ = kInitialSlots;
    slots_.assign(capacity_ + 1, 0);
}

std::uint32_t ValueCache::Acquire(lua_State* L) {
    if (freeHead_ != 0) {
        const std::uint32_t slot = freeHead_;
        freeHead_ = static_cast<std::uint32_t>(slots_[slot]);
        return slot;
    }
    if (used_ == capacity_) Grow(L);
    return ++used_;
}

// A table twice the size with the same entries: writes never reach past the array part, so Lua
// never rehashes the table itself.
void ValueCache::Grow(lua_State* L) {
    const std::uint32_t capacity = capacity_ * 2;
    slots_.resize(capacity + 1, 0);
    luaL_checkstack(L, 4, nullptr);
    lua_createtable(L, static_cast<int>(capacity), 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    lua_getmetatable(L, -1);
    lua_setmetatable(L, -3);
    for (std::uint32_t slot = 1; slot <= used_; ++slot) {
        lua_rawgeti(L, -1, slot);
        lua_rawseti(L, -3, slot);
    }
    lua_pop(L, 1);
    lua_rawseti(L, LUA_REGISTRYINDEX, ref_);
    capacity_ = capacity;
}

std::uint32_t ValueCache::Enter(lua_State* L, std::uint64_t id) {
    const std::uint32_t slot = Acquire(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, slot);
    lua_pop(L, 1);
    slots_[slot] = id;
    index_.Set(id, slot);
    return slot;
}

void ValueCache::Remove(lua_State* L, std::uint32_t slot, bool clear) {
    if (clear) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        lua_pushnil(L);
        lua_rawseti(L, -2, slot);
        lua_pop(L, 1);
    }
    index_.Erase(slots_[slot], slot);
    slots_[slot] = freeHead_;
    freeHead_ = slot;
}

void ValueCache::Prune(lua_State* L, std::size_t slice, std::size_t perAdded) {
    const std::size_t checks = std::min(tracked_.size(), slice + perAdded * trackedSinceTick_);
    trackedSinceTick_ = 0;
    if (tracked_.empty()) return;
    luaL_checkstack(L, 4, nullptr);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    for (std::size_t n = 0; n < checks && !tracked_.empty(); ++n) {
        if (cursor_ >= tracked_.size()) cursor_ = 0;
        const Tracked t = tracked_[cursor_];
        // An entry whose serial the slot's value does not carry was made for a value that is gone.
        bool keep = false;
        lua_rawgeti(L, -1, t.slot);
        if (ObjectBox* b = ToObjectBox(L, -1); b && b->serial == t.serial) {
            keep = Live(b) != nullptr;
            if (!keep) Release(L, b, false);  // the object died: its value reads as destroyed
        }
        lua_pop(L, 1);
        if (keep) {
            ++cursor_;
        } else {
            tracked_[cursor_] = tracked_.back();
            tracked_.pop_back();
        }
    }
    lua_pop(L, 1);
}

}  // namespace engine::lua::detail
