/*
 * Converts between JSON text and Lua values and offers the conversions to scripts as a module
 * table. Decoding lets RapidJSON's reader drive a handler that builds tables directly on the Lua
 * stack, while encoding walks a value recursively and feeds a writer. Both rely on two marker
 * metatables in the registry, which OpenRapidJson has to create before they are used. JSON null is
 * a null light userdata, because nil would vanish from a table. Malformed text and file trouble
 * come back as nil and a message, while a value that cannot be encoded raises a Lua error.
 */
#include "engine/lua/json.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <lua.hpp>

namespace engine::lua {
namespace {

// Registry keys of the marker metatables that say how a table encodes ({} or []). Decoded
// containers carry them too, so an empty object survives a round trip as {}.
char kObjectMarker;
char kArrayMarker;

void PushMarker(lua_State* L, const void* key) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
}

// --- decode: a SAX handler that builds the Lua values directly on the stack
struct Decoder {
    lua_State* L = nullptr;
    int depth = 0;
    bool tooDeep = false;
    std::vector<lua_Integer> next;  // per open container: the next array index, or 0 in an object

    // Stores the finished value on top of the stack into the innermost open container. For
    // [10,{"a":2}] the array starts with next = 1, so 10 goes to slot 1 and next becomes 2. The
    // inner object pushes a 0, "a" and 2 are set as a pair, and Close pops that 0, so the object
    // itself lands in slot 2. A repeated object key overwrites the earlier value.
    bool Value() {
        if (next.empty()) return true;  // the root stays on the stack
        if (next.back() > 0)
            lua_rawseti(L, -2, next.back()++);
        else
            lua_rawset(L, -3);  // key and value sit above the object
        return true;
    }
    bool Open(const void* marker) {
        // Returning false stops the parser, which then reports only a generic termination, so
        // tooDeep records the real reason for DecodeText. The limit also bounds the reader's own
        // recursion.
        if (++depth > kJsonMaxDepth) {
            tooDeep = true;
            return false;
        }
        // Every open container stays on the Lua stack, with its pending key in the case of an
        // object, so space has to grow with the nesting.
        luaL_checkstack(L, 4, "JSON nesting");
        lua_newtable(L);
        PushMarker(L, marker);
        lua_setmetatable(L, -2);
        next.push_back(marker == &kArrayMarker ? 1 : 0);
        return true;
    }
    bool Close() {
        --depth;
        // Popped before Value runs, so that the closed container is stored by its parent's rule
        // and not by its own.
        next.pop_back();
        return Value();
    }

    bool Null() {
        // A value distinct from nil keeps the key in an object and the position in an array.
        lua_pushlightuserdata(L, nullptr);
        return Value();
    }
    bool Bool(bool b) {
        lua_pushboolean(L, b);
        return Value();
    }
    bool Int(int i) {
        lua_pushinteger(L, i);
        return Value();
    }
    bool Uint(unsigned u) {
        lua_pushinteger(L, static_cast<lua_Integer>(u));
        return Value();
    }
    bool Int64(int64_t i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        return Value();
    }
    bool Uint64(uint64_t u) {
        // Beyond the integer range a number can only be approximate.
        if (u > static_cast<uint64_t>(std::numeric_limits<lua_Integer>::max()))
            lua_pushnumber(L, static_cast<lua_Number>(u));
        else
            lua_pushinteger(L, static_cast<lua_Integer>(u));
        return Value();
    }
    bool Double(double d) {
        lua_pushnumber(L, d);
        return Value();
    }
    // Called only when numbers are parsed as strings, a flag DecodeText does not set; the handler
    // interface still asks for it.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        lua_pushlstring(L, s, n);
        return Value();
    }
    bool StartObject() { return Open(&kObjectMarker); }
    // The key just waits on the stack; the Value call for what follows it consumes both.
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        lua_pushlstring(L, s, n);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(&kArrayMarker); }
    bool EndArray(rapidjson::SizeType) { return Close(); }
};

// Leaves the value, or nil and a message, on the stack; never a partial table.
int DecodeText(lua_State* L, const char* text, std::size_t len) {
    const int top = lua_gettop(L);
    Decoder d;
    d.L = L;
    rapidjson::Reader reader;
    rapidjson::MemoryStream ms(text, len);
    // Full precision makes doubles round correctly, and the encoding check rejects strings that
    // are not valid UTF-8. Without a stop-when-done flag, anything but whitespace after the root
    // value is an error.
    constexpr unsigned kFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult ok = reader.Parse<kFlags>(ms, d);
    if (ok) return 1;
    // Drops the half-built containers and pending keys that the stopped parse left behind.
    lua_settop(L, top);
    lua_pushnil(L);
    if (d.tooDeep)
        lua_pushfstring(L, "nesting deeper than %d levels (at offset %I)", kJsonMaxDepth,
                        static_cast<lua_Integer>(ok.Offset()));
    else
        lua_pushfstring(L, "%s (at offset %I)", rapidjson::GetParseError_En(ok.Code()),
                        static_cast<lua_Integer>(ok.Offset()));
    return 2;
}

// --- encode
struct EncodeOptions {
    bool pretty = false;
    bool sortKeys = false;
};

// Anything but a table, including a missing argument, means the defaults. Fields follow Lua
// truthiness, so pretty = 0 turns the option on.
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

// RapidJSON 1.1's PrettyWriter cannot take the validating write flag, so strings are checked here.
bool ValidUtf8(const char* s, std::size_t n) {
    rapidjson::MemoryStream in(s, n);
    rapidjson::GenericStringBuffer<rapidjson::UTF8<>> sink;
    // Each Validate call consumes one code point. A sequence cut off at the end reads a zero byte
    // where a continuation byte is due and fails. An empty string passes without entering the
    // loop.
    while (static_cast<std::size_t>(in.Tell()) < n)
        if (!rapidjson::UTF8<>::Validate(in, sink)) return false;
    return true;
}

// Writes one Lua value through a RapidJSON writer. Each method returns false to stop the whole
// walk and leaves the Lua stack as high as it found it, so callers clean up only their own pushes.
template <class Writer>
class Encoder {
public:
    Encoder(lua_State* L, Writer& w, const EncodeOptions& opt) : L(L), w(w), opt(opt) {}
    // Points at string literals only, so it may be read after the encoder is gone. It stays null
    // when the writer itself refused.
    const char* error = nullptr;

    bool Encode(int idx, int depth) {
        // Callers pass -1, which would name another slot as soon as something is pushed.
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
                // Integers skip the double path, which could not hold values beyond 2^53 exactly.
                if (lua_isinteger(L, idx)) return w.Int64(lua_tointeger(L, idx));
                // Checked here because the writer would refuse such a number without giving a
                // reason.
                if (!std::isfinite(lua_tonumber(L, idx))) return Fail("cannot encode NaN or infinity");
                return w.Double(lua_tonumber(L, idx));
            case LUA_TSTRING: {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, idx, &n);
                if (!ValidUtf8(s, n)) return Fail("a string is not valid UTF-8");
                return w.String(s, static_cast<rapidjson::SizeType>(n));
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
        // The first reason wins.
        if (!error) error = why;
        return false;
    }

    // 1 array of length n, 2 object.
    int Kind(int idx, lua_Integer& n) {
        n = 0;
        if (lua_getmetatable(L, idx)) {
            PushMarker(L, &kArrayMarker);
            // The stack holds the table's metatable below the array marker; after the next push it
            // is one slot further down, hence -3.
            const bool arr = lua_rawequal(L, -1, -2);
            PushMarker(L, &kObjectMarker);
            const bool obj = lua_rawequal(L, -1, -3);
            lua_pop(L, 3);
            if (arr) {
                // The marker decides even for an empty table, which gives []. Keys outside 1..n
                // are not written, and a nil inside the range comes out as null.
                n = static_cast<lua_Integer>(lua_rawlen(L, idx));
                return 1;
            }
            if (obj) return 2;
        }
        // Unmarked: an array when the keys are exactly 1..n with n > 0, else an object ({} when empty).
        lua_Integer count = 0, max = 0;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            lua_pop(L, 1);
            // A single key that is not a positive integer settles it as an object. The key has to
            // be popped, since the traversal ends early.
            if (!lua_isinteger(L, -1) || lua_tointeger(L, -1) < 1) {
                lua_pop(L, 1);
                return 2;
            }
            max = std::max(max, lua_tointeger(L, -1));
            ++count;
        }
        // Keys are distinct and at least 1, so the largest equals the count only when there is no
        // gap. Keys 1, 2, 3 give 3 and 3, an array; keys 1, 2, 4 give a count of 3 but a maximum
        // of 4, an object with keys "1", "2" and "4".
        if (count > 0 && max == count) {
            n = count;
            return 1;
        }
        return 2;
    }

    bool KeyText(int idx, std::string& out) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            out.assign(s, n);
            return true;
        }
        // Integer keys are formatted from their value and not with lua_tolstring, which would turn
        // the key on the stack into a string and confuse lua_next. Float and boolean keys are
        // refused.
        if (lua_isinteger(L, idx)) {
            out = std::to_string(lua_tointeger(L, idx));
            return true;
        }
        return Fail("object keys must be strings or integers");
    }

    bool Table(int idx, int depth) {
        // The root has depth 0, so encoding allows as many nested tables as decoding allows
        // containers. A table that contains itself ends here as well.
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
                if (!KeyText(-2, key) || !w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size())) ||
                    !Encode(-1, depth + 1)) {
                    // Removes both the key and the value, because the traversal is abandoned.
                    lua_pop(L, 2);
                    return false;
                }
                // Only the value goes; lua_next needs the key to find the next pair.
                lua_pop(L, 1);
            }
            return w.EndObject();
        }
        // The text serves for sorting and output, while the integer form finds the value again: a
        // table indexed by 1 has nothing under "1".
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
        // Order is by the bytes of the text, so integer key 10 comes before 2.
        std::sort(keys.begin(), keys.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
        for (const Entry& e : keys) {
            if (e.integer)
                lua_pushinteger(L, e.i);
            else
                lua_pushlstring(L, e.text.data(), e.text.size());
            // Raw access, like lua_next, so metamethods do not affect what is written.
            lua_rawget(L, idx);
            const bool ok = w.Key(e.text.data(), static_cast<rapidjson::SizeType>(e.text.size())) &&
                            Encode(-1, depth + 1);
            lua_pop(L, 1);
            if (!ok) return false;
        }
        return w.EndObject();
    }

    lua_State* L;
    Writer& w;
    const EncodeOptions& opt;
};

// The JSON text of the value at `idx`, or false with `error` set.
bool EncodeValue(lua_State* L, int idx, const EncodeOptions& opt, std::string& out, const char*& error) {
    using Buffer = rapidjson::StringBuffer;
    Buffer sb;
    bool ok;
    if (opt.pretty) {
        rapidjson::PrettyWriter<Buffer> w(sb);
        w.SetIndent(' ', 2);
        Encoder<decltype(w)> e(L, w, opt);
        ok = e.Encode(idx, 0);
        error = e.error;
    } else {
        rapidjson::Writer<Buffer> w(sb);
        Encoder<decltype(w)> e(L, w, opt);
        ok = e.Encode(idx, 0);
        error = e.error;
    }
    if (ok) out.assign(sb.GetString(), sb.GetSize());
    // Covers a writer that returned false without the encoder having named a reason.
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
    // Raised outside the block, so the output string is destroyed before the Lua error leaves this
    // function.
    return luaL_error(L, "rapidjson.encode: %s", error);
}

int Decode(lua_State* L) {
    std::size_t n = 0;
    const char* text = luaL_checklstring(L, 1, &n);
    return DecodeText(L, text, n);
}

// Sets the marker on the table passed in and returns that same table, not a copy; a metatable it
// already had is replaced. With nil or no argument a new empty table is marked.
int Mark(lua_State* L, const void* marker) {
    if (lua_isnoneornil(L, 1)) {
        lua_settop(L, 0);
        lua_newtable(L);
    } else {
        luaL_checktype(L, 1, LUA_TTABLE);
        // Extra arguments are dropped, so the table is at index 1 and on top in both branches.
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

// Malformed JSON gives nil and the parser's message from DecodeText; a file that cannot be opened
// or read gives nil and its path.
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
            // Closing flushes the buffer, so a failure that shows only then still reaches the
            // check below. A file that did not open fails the same check.
            f.close();
            written = static_cast<bool>(f);
            if (!written) error = nullptr;
        }
    }
    // A bad value raises an error, while a failed write returns nil and a message, so scripts can
    // handle the latter without pcall.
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
        // Markers already in the registry are kept. Replacing them on a second open would make
        // tables marked earlier compare unequal and lose their kind.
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
    // The same null pointer that Decoder::Null pushes, so scripts can compare decoded values with
    // it and also write null explicitly.
    lua_pushlightuserdata(L, nullptr);
    lua_setfield(L, -2, "null");
    return 1;
}

}  // namespace engine::lua
