// The script values of host objects, one per object and environment: a Lua table with weak values
// indexed by slot number, the slot of each object by instance id, and the tracking of the values of
// objects owned elsewhere (which can die while a script holds them).
//
// Slots are small and reused, so the table is a plain array that never rehashes: entering a value
// costs an array store, where a table keyed by instance id (sparse, ever growing numbers) costs a
// hash insertion and, every so often, a rehash of all the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <lua.hpp>

namespace engine::lua::detail {

// instance id -> slot, for the few entries that the direct table of SlotIndex has no place for: open
// addressing with linear probing; ids are never 0, which marks a free entry.
class SlotOverflow {
public:
    std::uint32_t Find(std::uint64_t id) const {
        if (count_ == 0) return 0;
        for (std::size_t i = Home(id);; i = (i + 1) & Mask()) {
            const Entry& e = entries_[i];
            if (e.id == id) return e.slot;
            if (e.id == 0) return 0;
        }
    }
    void Set(std::uint64_t id, std::uint32_t slot);
    // Forgets `id` when it maps to `slot`; false when it is not here.
    bool Erase(std::uint64_t id, std::uint32_t slot);
    std::size_t size() const { return count_; }
    template <class Fn>
    void ForEach(Fn&& fn) const {
        for (const Entry& e : entries_)
            if (e.id != 0) fn(e.id, e.slot);
    }
    void Clear() { *this = {}; }

private:
    struct Entry {
        std::uint64_t id = 0;
        std::uint32_t slot = 0;
    };
    std::size_t Mask() const { return entries_.size() - 1; }
    std::size_t Home(std::uint64_t id) const {
        return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void Resize(std::size_t capacity);

    std::vector<Entry> entries_;
    std::size_t count_ = 0;
    std::size_t limit_ = 0;  // the count that makes the table grow (half its size)
    int shift_ = 64;
};

// instance id -> slot. Ids are handed out in sequence, so the objects alive at a time mostly have
// nearby ids: a direct table indexed by the id's low bits holds nearly all of them in the one place
// each can be, and the rest (an old object whose place a new one wants) go to the overflow.
class SlotIndex {
public:
    std::uint32_t Find(std::uint64_t id) const {
        if (direct_.empty()) return 0;
        const Entry& e = direct_[id & (direct_.size() - 1)];
        if (e.id == id) return e.slot;
        return overflow_.Find(id);
    }
    void Set(std::uint64_t id, std::uint32_t slot);
    // Forgets `id` when it still maps to `slot` (a newer value of the object keeps its own).
    void Erase(std::uint64_t id, std::uint32_t slot);
    std::size_t size() const { return count_; }

private:
    struct Entry {
        std::uint64_t id = 0;
        std::uint32_t slot = 0;
    };
    void Resize(std::size_t capacity);

    std::vector<Entry> direct_;
    SlotOverflow overflow_;
    std::size_t count_ = 0;
};

class ValueCache {
public:
    // Creates the table in the registry of L.
    void Open(lua_State* L);

    // Pushes the value of object `id` and returns true, or pushes nothing and returns false.
    bool PushValue(lua_State* L, std::uint64_t id) const {
        const std::uint32_t slot = index_.Find(id);
        if (slot == 0) return false;
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        if (lua_rawgeti(L, -1, slot) != LUA_TUSERDATA) {
            // collected; its finalizer has not yet given the slot back
            lua_pop(L, 2);
            return false;
        }
        lua_remove(L, -2);
        return true;
    }

    // Enters the userdata on top of the stack (left there) as the value of object `id`; returns its slot.
    std::uint32_t Enter(lua_State* L, std::uint64_t id);

    // Gives back a slot whose value leaves the cache. `clear`: the table still holds the value (one
    // released while alive); a collected value has been cleared from the table by the collector.
    void Remove(lua_State* L, std::uint32_t slot, bool clear);

    // A tracking entry for the value in `slot` (a new one for each value); returns the serial that the
    // value keeps to recognise its entry (never 0, which marks a value that is not tracked).
    std::uint32_t Track(std::uint32_t slot) {
        if (++lastSerial_ == 0) ++lastSerial_;
        tracked_.push_back({slot, lastSerial_});
        ++trackedSinceTick_;
        return lastSerial_;
    }
    // The tick's share of tracking: checks a slice of the entries (at least `slice`, plus `perAdded`
    // for each entry made since the last call), drops the entries of values that are gone and makes
    // the values of dead objects read as destroyed, taking them out of the cache.
    void Prune(lua_State* L, std::size_t slice, std::size_t perAdded);
    std::size_t tracked() const { return tracked_.size(); }

private:
    struct Tracked {
        std::uint32_t slot;
        std::uint32_t serial;
    };
    std::uint32_t Acquire(lua_State* L);
    void Grow(lua_State* L);

    int ref_ = LUA_NOREF;
    std::uint32_t used_ = 0;      // slots 1..used_ have been handed out
    std::uint32_t capacity_ = 0;  // the table's array size
    // Per slot: the object's id while the slot is taken, else the next free slot (0: none), so that
    // the free list costs nothing beyond this array.
    std::vector<std::uint64_t> slots_;
    std::uint32_t freeHead_ = 0;
    SlotIndex index_;
    std::vector<Tracked> tracked_;
    std::size_t cursor_ = 0;
    std::size_t trackedSinceTick_ = 0;
    std::uint32_t lastSerial_ = 0;
};

}  // namespace engine::lua::detail
