/*
 * Turns JSON text into Lua values and back, and hands scripts a table with those functions and a
 * null constant. Decoding streams: json::Read calls the Decoder, which builds tables directly on
 * the Lua stack with no tree in between. Encoding walks the Lua value recursively and feeds a
 * json::Writer, whose text is handed out only when the whole walk succeeds. Both directions share
 * two marker metatables in the Lua registry, which OpenRapidJson stores before scripts get the
 * functions. Malformed text comes back as nil and a message, while a value that cannot be encoded
 * raises a Lua error.
 */
#include "engine/json/bind/bind_json.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/json/reader.h"
#include "engine/json/writer.h"
#include "engine/lua/detail/state.h"
#include "engine/lua/function.h"

namespace engine::lua {
namespace {

// Registry keys of the marker metatables that say how a table encodes ({} or []). Decoded
// containers carry them too, so an empty object survives a round trip as {}.
char kObjectMarker;
// Only the addresses of the two variables are used, as unique registry keys; their contents are
// never read.
char kArrayMarker;

void PushMarker(lua_State* L, const void* key) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
}

// --- decode: the reader's events build the Lua values directly on the stack
class Decoder final : public json::Handler {
public:
    explicit Decoder(lua_State* state) : L(state) {}

    // JSON null becomes a null light userdata rather than nil, because storing nil would drop the
    // object member or leave a hole in the array. The encoder maps the same value back to null.
    void Null() override {
        lua_pushlightuserdata(L, nullptr);
        Value();
    }
    void Bool(bool b) override {
        lua_pushboolean(L, b);
        Value();
    }
    void Integer(std::int64_t i) override {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        Value();
    }
    void Unsigned(std::uint64_t u) override {
        // Beyond the integer range a number can only be approximate.
        lua_pushnumber(L, static_cast<lua_Number>(u));
        Value();
    }
    void Double(double d) override {
        lua_pushnumber(L, d);
        Value();
    }
    void String(std::string_view s) override {
        lua_pushlstring(L, s.data(), s.size());
        Value();
    }
    // The key waits on the stack until Value() stores it together with the value that follows.
    // When a key is repeated, the later value overwrites the earlier one.
    void Key(std::string_view k) override { lua_pushlstring(L, k.data(), k.size()); }
    void StartObject() override { Open(&kObjectMarker); }
    void EndObject() override { Close(); }
    void StartArray() override { Open(&kArrayMarker); }
    void EndArray() override { Close(); }

private:
    // Stores the value on top of the stack into the innermost open container and pops it. For
    // {"a":[7]}, `next` is {0} after the object opens and {0, 1} after the array opens; 7 goes to
    // index 1 and the counter becomes 2. Closing the array leaves {0}, so the array itself is
    // stored under "a".
    void Value() {
        if (next.empty()) return;  // the root stays on the stack
        if (next.back() > 0)
            lua_rawseti(L, -2, next.back()++);
        else
            lua_rawset(L, -3);  // key and value sit above the object
    }
    void Open(const void* marker) {
        // Four slots cover the new table, its marker while it is being attached, and later a key
        // with its value. Each open container stays on the stack, so space has to be claimed at
        // every level.
        luaL_checkstack(L, 4, "JSON nesting");
        lua_newtable(L);
        PushMarker(L, marker);
        lua_setmetatable(L, -2);
        next.push_back(marker == &kArrayMarker ? 1 : 0);
    }
    void Close() {
        // The container's own entry goes first, so that Value() sees the parent and stores the
        // finished table there, or leaves it as the root.
        next.pop_back();
        Value();
    }

    lua_State* L;
    std::vector<lua_Integer> next;  // per open container: the next array index, or 0 in an object
};

// Leaves the value, or nil and a message, on the stack; never a partial table. The whole string is
// the text: a NUL byte in it is an error, not its end.
int DecodeText(lua_State* L, const char* text, std::size_t len) {
    const int top = lua_gettop(L);
    bool hostError = false;
    {
        std::string message;
        try {
            Decoder d(L);
            json::ReadOptions options;
            options.maxDepth = kJsonMaxDepth;
            json::Read(std::string_view(text, len), d, options);
            return 1;
        } catch (const json::ParseError& e) {
            message = e.reason() + " (at offset " + std::to_string(e.offset()) + ")";
        } catch (...) {
            // When Lua is built as C++, its errors are exceptions too and land in this handler.
            // Such an unwind has to travel on to Lua's own protected call instead of becoming a
            // message.
            if (detail::InLuaUnwind()) throw;
            message = detail::HostErrorMessage();
            hostError = true;
        }
        // Drops the half-built tables and waiting keys that the Decoder left above the original
        // top.
        lua_settop(L, top);
        if (!hostError) lua_pushnil(L);
        lua_pushlstring(L, message.data(), message.size());
    }
    // Raised only after the block has ended, since lua_error does not return and may jump past
    // destructors. Lua holds its own copy of the message by then.
    if (hostError) return lua_error(L);
    return 2;
}

// --- encode
struct EncodeOptions {
    bool pretty = false;
    bool sortKeys = false;
};

// Anything but a table, including a missing argument, gives the defaults. `idx` must be a positive
// index, because the second lookup runs with one more value on the stack.
EncodeOptions ReadOptions(lua_State* L, int idx) {
    EncodeOptions o;
    if (lua_type(L, idx) != LUA_TTABLE) return o;
    lua_getfield(L, idx, "pretty");
    o.pretty = lua_toboolean(L, -1);
    lua_getfield(L, idx, "sort_keys");
    o.sortKeys = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return o;
}

// Writes one Lua value to the writer, with Encode and Table calling each other for nested tables.
// Every call leaves the Lua stack at the height it found, on failure too, which the pops and
// lua_next loops of the callers depend on. The writer and the options are held by reference and
// must outlive the encoder.
class Encoder {
public:
    Encoder(lua_State* state, json::Writer& writer, const EncodeOptions& options)
        : L(state), w(writer), opt(options) {}
    const char* error = nullptr;

    bool Encode(int idx, int depth) {
        // Callers pass -1 for a value on top; an absolute index keeps pointing at it once Table
        // pushes more.
        idx = lua_absindex(L, idx);
        switch (lua_type(L, idx)) {
            case LUA_TNIL:
                return w.Null();
            case LUA_TLIGHTUSERDATA:
                if (lua_touserdata(L, idx) == nullptr) return w.Null();
                break;
            case LUA_TBOOLEAN:
                return w.Bool(lua_toboolean(L, idx));
            case LUA_TNUMBER:
                // Integers and floats are told apart by Lua's subtype, so integers above 2^53 are
                // written without a detour through double.
                if (lua_isinteger(L, idx)) return w.Int64(lua_tointeger(L, idx));
                if (!std::isfinite(lua_tonumber(L, idx))) return Fail("cannot encode NaN or infinity");
                return w.Double(lua_tonumber(L, idx));
            case LUA_TSTRING: {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, idx, &n);
                if (!json::IsUtf8(std::string_view(s, n))) return Fail("a string is not valid UTF-8");
                return w.String(std::string_view(s, n));
            }
            case LUA_TTABLE:
                return Table(idx, depth);
            default:
                break;
        }
        return Fail("cannot encode a value of this type");
    }

private:
    bool Fail(const char* why) {
        // Keeps the first reason. The texts are string literals, so the pointer stays valid after
        // the encoder is gone.
        if (!error) error = why;
        return false;
    }

    // 1 array of length n, 2 object.
    int Kind(int idx, lua_Integer& n) {
        n = 0;
        if (lua_getmetatable(L, idx)) {
            PushMarker(L, &kArrayMarker);
            const bool arr = lua_rawequal(L, -1, -2);
            PushMarker(L, &kObjectMarker);
            const bool obj = lua_rawequal(L, -1, -3);
            lua_pop(L, 3);
            if (arr) {
                // A marked array takes its length from the raw length, which lets an empty one be
                // written as [].
                n = static_cast<lua_Integer>(lua_rawlen(L, idx));
                return 1;
            }
            if (obj) return 2;
        }
        // Unmarked: an array when the keys are exactly 1..n with n > 0, else an object ({} when empty).
        lua_Integer count = 0, max = 0;
        lua_pushnil(L);
        // Keys are distinct, so integers of at least 1 whose maximum equals their count must be
        // exactly 1..n. Keys 1, 2, 3 give max 3 and count 3, an array; keys 1, 2, 4 give max 4 and
        // count 3, an object.
        while (lua_next(L, idx)) {
            lua_pop(L, 1);
            if (!lua_isinteger(L, -1) || lua_tointeger(L, -1) < 1) {
                lua_pop(L, 1);
                return 2;
            }
            max = std::max(max, lua_tointeger(L, -1));
            ++count;
        }
        if (count > 0 && max == count) {
            n = count;
            return 1;
        }
        return 2;
    }

    // Only real strings go through lua_tolstring, which would turn a number into a string in place
    // and so confuse a running lua_next. Integer keys are formatted separately: 7 becomes "7".
    bool KeyText(int idx, std::string& out) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            out.assign(s, n);
            if (!json::IsUtf8(out)) return Fail("an object key is not valid UTF-8");
            return true;
        }
        if (lua_isinteger(L, idx)) {
            out = std::to_string(lua_tointeger(L, idx));
            return true;
        }
        return Fail("object keys must be strings or integers");
    }

    bool Table(int idx, int depth) {
        // The root has depth 0, so 128 nested tables pass and the next is refused, the same limit
        // that DecodeText sets for reading. This is also what ends the walk of a cyclic table.
        if (depth >= kJsonMaxDepth) return Fail("nesting too deep (or a table that contains itself)");
        luaL_checkstack(L, 6, "JSON nesting");
        lua_Integer n = 0;
        if (Kind(idx, n) == 1) {
            if (!w.StartArray()) return false;
            for (lua_Integer i = 1; i <= n; ++i) {
                lua_rawgeti(L, idx, i);
                const bool ok = Encode(-1, depth + 1);
                lua_pop(L, 1);
                if (!ok) return false;
            }
            return w.EndArray();
        }
        if (!w.StartObject()) return false;
        std::string key;
        if (!opt.sortKeys) {
            lua_pushnil(L);
            while (lua_next(L, idx)) {
                if (!KeyText(-2, key) || !w.Key(key) || !Encode(-1, depth + 1)) {
                    // On failure both key and value are removed; on success only the value is, as
                    // lua_next needs the key to go on.
                    lua_pop(L, 2);
                    return false;
                }
                lua_pop(L, 1);
            }
            return w.EndObject();
        }
        // Remembers whether the key was an integer, since looking up the string "7" would not find
        // the value stored under the integer 7.
        struct Entry {
            std::string text;
            bool integer;
            lua_Integer i;
        };
        std::vector<Entry> keys;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            lua_pop(L, 1);
            if (!KeyText(-1, key)) {
                lua_pop(L, 1);
                return false;
            }
            const bool integer = lua_type(L, -1) == LUA_TNUMBER;
            keys.push_back({key, integer, integer ? lua_tointeger(L, -1) : 0});
        }
        // The order is by bytes of the text, also for integer keys, so "10" comes before "9".
        std::sort(keys.begin(), keys.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
        for (const Entry& e : keys) {
            if (e.integer)
                lua_pushinteger(L, e.i);
            else
                lua_pushlstring(L, e.text.data(), e.text.size());
            lua_rawget(L, idx);
            const bool ok = w.Key(e.text) && Encode(-1, depth + 1);
            lua_pop(L, 1);
            if (!ok) return false;
        }
        return w.EndObject();
    }

    lua_State* L;
    json::Writer& w;
    const EncodeOptions& opt;
};

// The JSON text of the value at `idx`, or false with `error` set.
bool EncodeValue(lua_State* L, int idx, const EncodeOptions& opt, std::string& out, const char*& error) {
    json::Writer w(opt.pretty ? json::Writer::Style::Pretty : json::Writer::Style::Compact);
    Encoder e(L, w, opt);
    const bool ok = e.Encode(idx, 0);
    error = e.error;
    if (ok) out = w.text();
    // The writer can refuse a call by itself, in which case no reason was recorded.
    if (!ok && !error) error = "the value cannot be written as JSON";
    return ok;
}

int Encode(lua_State* L) {
    luaL_checkany(L, 1);
    const EncodeOptions opt = ReadOptions(L, 2);
    const char* error = nullptr;
    {
        std::string out;
        if (EncodeValue(L, 1, opt, out, error)) {
            lua_pushlstring(L, out.data(), out.size());
            return 1;
        }
    }
    // Outside the block, so `out` is already destroyed when the error leaves the function.
    return luaL_error(L, "rapidjson.encode: %s", error);
}

int Decode(lua_State* L) {
    std::size_t n = 0;
    const char* text = luaL_checklstring(L, 1, &n);
    return DecodeText(L, text, n);
}

// Attaches the marker to the given table itself and returns that same table; nil or no argument
// gives a new empty one. A metatable the table already had is replaced.
int Mark(lua_State* L, const void* marker) {
    if (lua_isnoneornil(L, 1)) {
        lua_settop(L, 0);
        lua_newtable(L);
    } else {
        luaL_checktype(L, 1, LUA_TTABLE);
        lua_settop(L, 1);
    }
    PushMarker(L, marker);
    lua_setmetatable(L, 1);
    return 1;
}
int MarkObject(lua_State* L) {
    return Mark(L, &kObjectMarker);
}
int MarkArray(lua_State* L) {
    return Mark(L, &kArrayMarker);
}

// An unreadable file and malformed content both give nil and a message, so scripts handle them
// alike.
int Load(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.bad()) return DecodeText(L, text.data(), text.size());
        }
    }
    lua_pushnil(L);
    lua_pushfstring(L, "cannot read '%s'", path);
    return 2;
}

int Dump(lua_State* L) {
    luaL_checkany(L, 1);
    const char* path = luaL_checkstring(L, 2);
    const EncodeOptions opt = ReadOptions(L, 3);
    const char* error = nullptr;
    bool written = false;
    {
        std::string out;
        // The text is complete before the file is opened, so a value that cannot be encoded leaves
        // an existing file untouched.
        if (EncodeValue(L, 1, opt, out, error)) {
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f.write(out.data(), static_cast<std::streamsize>(out.size()));
            // Closing flushes the buffer, so the stream is tested only afterwards; a failed flush
            // then counts as a failed write.
            f.close();
            written = static_cast<bool>(f);
            if (!written) error = nullptr;
        }
    }
    if (error) return luaL_error(L, "rapidjson.dump: %s", error);
    if (!written) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot write '%s'", path);
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace

int OpenRapidJson(lua_State* L) {
    for (const void* key :
         {static_cast<const void*>(&kObjectMarker), static_cast<const void*>(&kArrayMarker)}) {
        // Existing markers are kept when the module is opened again in the same state. New ones
        // would no longer be equal to the metatables of tables marked earlier.
        if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TTABLE) {
            lua_pop(L, 1);
            continue;
        }
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, key == &kObjectMarker ? "object" : "array");
        lua_setfield(L, -2, "__jsontype");
        lua_rawsetp(L, LUA_REGISTRYINDEX, key);
    }
    const luaL_Reg fns[] = {{"encode", &Encode},   {"decode", &Decode}, {"object", &MarkObject},
                            {"array", &MarkArray}, {"load", &Load},     {"dump", &Dump},
                            {nullptr, nullptr}};
    luaL_newlib(L, fns);
    // The same null pointer that decoding produces, so scripts can compare decoded values with it.
    lua_pushlightuserdata(L, nullptr);
    lua_setfield(L, -2, "null");
    return 1;
}

}  // namespace engine::lua
