/*
 * Does the less frequent work behind the header's inline paths: growing the id tables, adding
 * tables of slots and scanning for dead objects. An id leads through SlotIndex to a slot, and the
 * slot to a place in a weak Lua table. Open must run before the first value is entered, because
 * NewSlot needs its metatable. Prune then runs periodically and releases the values whose objects
 * have died.
 */
#include "engine/lua/detail/value_cache.h"

#include <algorithm>
#include <utility>

#include "engine/lua/object.h"

namespace engine::lua::detail {

// --- SlotOverflow

void SlotOverflow::Set(std::uint64_t id, std::uint32_t slot) {
    // Growing at half full leaves free entries, which is what ends the probing loops. The limit
    // starts at 0, so the first call allocates 16 entries.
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

void SlotOverflow::Erase(std::uint64_t id, std::uint32_t slot) {
    // Also guards the unallocated table, for which Mask and Home have no valid result.
    if (count_ == 0) return;
    std::size_t i = Home(id);
    for (;; i = (i + 1) & Mask()) {
        if (entries_[i].id == 0) return;
        if (entries_[i].id == id) break;
    }
    if (entries_[i].slot != slot) return;
    // Backward shift: later entries of the run that may sit in the freed place move up, so that no
    // search stops early at it.
    for (std::size_t j = (i + 1) & Mask();; j = (j + 1) & Mask()) {
        const Entry& e = entries_[j];
        if (e.id == 0) break;
        const std::size_t home = Home(e.id);
        // e may move to i when its home is not in the cyclic range (i, j].
        const bool between = i < j ? (home > i && home <= j) : (home > i || home <= j);
        // With the hole at 5, an entry at 6 whose home is 5 moves up, but one whose home is 6
        // stays, since a search for it starts past the hole. Across the end, with the hole at 15,
        // an entry at 0 with home 15 moves too.
        if (!between) {
            entries_[i] = e;
            i = j;
        }
    }
    entries_[i] = {};
    --count_;
}

void SlotOverflow::Resize(std::size_t capacity) {
    std::vector<Entry> old = std::exchange(entries_, std::vector<Entry>(capacity));
    shift_ = 64;
    // Home keeps the top bits of the product: 16 entries take four halvings, so the shift is 60
    // and the result 0..15. The capacity must be a power of two.
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    limit_ = capacity / 2;
    count_ = 0;
    for (const Entry& e : old)
        if (e.id != 0) Set(e.id, e.slot);
}

// --- SlotIndex

void SlotIndex::SetSlow(std::uint64_t id, std::uint32_t slot) {
    if (count_ * 2 >= direct_.size()) Resize(std::max<std::size_t>(256, direct_.size() * 2));
    Entry& e = direct_[id & (direct_.size() - 1)];
    if (e.id == id) {
        e.slot = slot;
        return;
    }
    // A free place is not enough: the id may still be in the overflow. With 256 places, ids 5 and
    // 261 share place 5; if 261 overflowed and 5 has since gone, 261 must be updated where it is,
    // or it would exist twice.
    if (e.id == 0 && overflow_.Find(id) == 0) {
        e = {id, slot};
        ++count_;
        return;
    }
    // The overflow may add an entry or just update one, so the change in its size keeps the joint
    // count right.
    const std::size_t before = overflow_.size();
    overflow_.Set(id, slot);
    count_ += overflow_.size() - before;
}

void SlotIndex::EraseOverflow(std::uint64_t id, std::uint32_t slot) {
    const std::size_t before = overflow_.size();
    overflow_.Erase(id, slot);
    count_ -= before - overflow_.size();
}

void SlotIndex::Resize(std::size_t capacity) {
    std::vector<Entry> old = std::exchange(direct_, std::vector<Entry>(capacity));
    SlotOverflow spilled = std::move(overflow_);
    // Moving leaves the old counters behind, so they are reset before SetSlow refills the
    // overflow.
    overflow_.Clear();
    count_ = 0;
    for (const Entry& e : old)
        if (e.id != 0) SetSlow(e.id, e.slot);
    spilled.ForEach([this](std::uint64_t id, std::uint32_t slot) { SetSlow(id, slot); });
}

// --- ValueCache

void ValueCache::Open(lua_State* L) {
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    weakMeta_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

std::uint32_t ValueCache::NewSlot(lua_State* L) {
    // True at 0 and at each multiple of 1024, when the tables are full: after slot 1024, slot 1025
    // opens the second table. The stack ends as it began, as Enter expects its userdata on top.
    if ((used_ & ((1u << kChunkBits) - 1)) == 0) {
        luaL_checkstack(L, 2, nullptr);
        lua_createtable(L, 1 << kChunkBits, 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, weakMeta_);
        lua_setmetatable(L, -2);
        chunks_.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        slots_.resize(slots_.size() + (1u << kChunkBits), 0);
    }
    const std::uint32_t slot = ++used_;
    slots_[slot] = freeHead_;
    freeHead_ = slot;
    return slot;
}

void ValueCache::Prune(lua_State* L, std::size_t slice, std::size_t perAdded) {
    // With 100 entries, a slice of 32 and 10 added at 2 checks each, 52 are checked.
    const std::size_t checks = std::min(tracked_.size(), slice + perAdded * trackedSinceTick_);
    trackedSinceTick_ = 0;
    luaL_checkstack(L, 5, nullptr);
    const int top = lua_gettop(L);
    // No table has this index, so the first entry checked pushes its own.
    std::size_t shown = chunks_.size();  // the table on the stack at top + 1, if any
    for (std::size_t n = 0; n < checks && !tracked_.empty(); ++n) {
        if (cursor_ >= tracked_.size()) cursor_ = 0;
        const Tracked t = tracked_[cursor_];
        const std::size_t chunk = (t.slot - 1) >> kChunkBits;
        if (chunk != shown) {
            lua_settop(L, top);
            PushChunk(L, t.slot);
            shown = chunk;
        }
        // An entry whose serial the slot's value does not carry was made for a value that is gone.
        bool keep = false;
        lua_rawgeti(L, top + 1, Offset(t.slot));
        if (ObjectBox* b = ToObjectBox(L, -1); b && b->serial == t.serial) {
            keep = Live(b) != nullptr;
            if (!keep) ReleaseBox(L, b, false);  // the object died: its value reads as destroyed
        }
        lua_pop(L, 1);
        if (keep) {
            ++cursor_;
        } else {
            // The last entry fills the gap and the cursor stays, so that entry is checked next.
            tracked_[cursor_] = tracked_.back();
            tracked_.pop_back();
        }
    }
    lua_settop(L, top);
}

}  // namespace engine::lua::detail
