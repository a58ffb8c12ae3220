// The script values of host objects, one per object and environment: Lua tables with weak values
// indexed by slot number, the slot of each object by instance id, and the tracking of the values of
// objects owned elsewhere (which can die while a script holds them).
//
// Slots are small and reused, so the tables are plain arrays of a fixed size that Lua never
// rehashes: entering a value costs an array store, where a table keyed by instance id (sparse, ever
// growing numbers) costs a hash insertion and, every so often, a rehash of all the entries. More
// values than slots add a table; none is ever copied.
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
    // Forgets `id` when it maps to `slot`.
    void Erase(std::uint64_t id, std::uint32_t slot);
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
    void Set(std::uint64_t id, std::uint32_t slot) {
        if (count_ * 2 < direct_.size()) {
            Entry& e = direct_[id & (direct_.size() - 1)];
            if (e.id == id) {
                e.slot = slot;
                return;
            }
            // An id may wait in the overflow after the one that held its place went.
            if (e.id == 0 && overflow_.size() == 0) {
                e = {id, slot};
                ++count_;
                return;
            }
        }
        SetSlow(id, slot);
    }
    // Forgets `id` when it still maps to `slot` (a newer value of the object keeps its own).
    void Erase(std::uint64_t id, std::uint32_t slot) {
        if (!direct_.empty()) {
            Entry& e = direct_[id & (direct_.size() - 1)];
            if (e.id == id) {
                if (e.slot == slot) {
                    e = {};
                    --count_;
                }
                return;
            }
        }
        EraseOverflow(id, slot);
    }
    std::size_t size() const { return count_; }

private:
    struct Entry {
        std::uint64_t id = 0;
        std::uint32_t slot = 0;
    };
    void SetSlow(std::uint64_t id, std::uint32_t slot);
    void EraseOverflow(std::uint64_t id, std::uint32_t slot);
    void Resize(std::size_t capacity);

    std::vector<Entry> direct_;
    SlotOverflow overflow_;
    std::size_t count_ = 0;
};

class ValueCache {
public:
    // Creates the first table in the registry of L.
    void Open(lua_State* L);

    // Pushes the value of object `id` and returns true, or pushes nothing and returns false.
    bool PushValue(lua_State* L, std::uint64_t id) const {
        const std::uint32_t slot = index_.Find(id);
        if (slot == 0) return false;
        PushChunk(L, slot);
        if (lua_rawgeti(L, -1, Offset(slot)) != LUA_TUSERDATA) {
            // collected; its finalizer has not yet given the slot back
            lua_pop(L, 2);
            return false;
        }
        lua_remove(L, -2);
        return true;
    }

    // Enters the userdata on top of the stack (left there) as the value of object `id`; returns its slot.
    std::uint32_t Enter(lua_State* L, std::uint64_t id) {
        const std::uint32_t slot = freeHead_ != 0 ? freeHead_ : NewSlot(L);
        freeHead_ = static_cast<std::uint32_t>(slots_[slot]);
        PushChunk(L, slot);
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, Offset(slot));
        lua_pop(L, 1);
        slots_[slot] = id;
        index_.Set(id, slot);
        return slot;
    }

    // Gives back a slot whose value leaves the cache. `clear`: the table still holds the value (one
    // released while alive); a collected value has been cleared from the table by the collector.
    void Remove(lua_State* L, std::uint32_t slot, bool clear) {
        if (clear) {
            PushChunk(L, slot);
            lua_pushnil(L);
            lua_rawseti(L, -2, Offset(slot));
            lua_pop(L, 1);
        }
        index_.Erase(slots_[slot], slot);
        slots_[slot] = freeHead_;
        freeHead_ = slot;
    }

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
    static constexpr int kChunkBits = 10;  // 1024 slots a table

    struct Tracked {
        std::uint32_t slot;
        std::uint32_t serial;
    };
    // Pushes the table that holds `slot`.
    void PushChunk(lua_State* L, std::uint32_t slot) const {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunks_[(slot - 1) >> kChunkBits]);
    }
    static lua_Integer Offset(std::uint32_t slot) { return ((slot - 1) & ((1u << kChunkBits) - 1)) + 1; }
    // A slot never handed out before, adding a table when the last is full; it is pushed onto the
    // free list (where Enter takes it at once).
    std::uint32_t NewSlot(lua_State* L);

    std::vector<int> chunks_;  // registry references of the tables
    int weakMeta_ = LUA_NOREF;
    std::uint32_t used_ = 0;  // slots 1..used_ have been handed out
    // Per slot: the object's id while the slot is taken, else the next free slot (0: none), so that
    // the free list costs nothing beyond this array. Slot 0 is unused.
    std::vector<std::uint64_t> slots_{0};
    std::uint32_t freeHead_ = 0;
    SlotIndex index_;
    std::vector<Tracked> tracked_;
    std::size_t cursor_ = 0;
    std::size_t trackedSinceTick_ = 0;
    std::uint32_t lastSerial_ = 0;
};

}  // namespace engine::lua::detail
