#include "engine/lua/object.h"

#include <cxxabi.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/behaviour.h"
#include "engine/core/errors.h"
#include "engine/lua/detail/state.h"
#include "engine/lua/error.h"
#include "engine/lua/stack.h"
#include "engine/lua/values.h"

namespace engine::lua {

using reflect::Member;
using reflect::MemberKind;
using reflect::Registry;
using reflect::TypeInfo;

namespace detail {

bool InLuaUnwind() {
    // The C++ build of Lua throws a pointer to its internal jump record.
    const std::type_info* t = abi::__cxa_current_exception_type();
    return t && std::strcmp(t->name(), "P11lua_longjmp") == 0;
}

std::string HostErrorMessage() {
    std::string text = kHostErrorPrefix;
    try {
        throw;
    } catch (const Error& e) {
        text += e.message();  // a script error surfacing through host code keeps its own text
    } catch (const std::exception& e) {
        text += e.what();
    } catch (...) {
        text += "unknown C++ exception";
    }
    return text;
}

void PushHostError(lua_State* L, std::exception_ptr e) {
    std::string message;
    try {
        std::rethrow_exception(e);
    } catch (...) {
        message = HostErrorMessage();
    }
    lua_pushlstring(L, message.data(), message.size());
}

int RaiseHostError(lua_State* L, std::exception_ptr e) {
    PushHostError(L, e);
    e = nullptr;
    return lua_error(L);
}

}  // namespace detail

namespace {

using detail::EnvState;
using detail::StateOf;

std::string Demangled(std::type_index t) {
    int status = 0;
    char* out = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && out ? out : t.name();
    std::free(out);
    return name;
}

// An instance of a class of static members: it holds nothing, and is known for its class.
class PlainInstance final : public Object {};
void PushPlainInstance(lua_State* L, const TypeInfo* type);

enum class Fail { None, BadArgs, Dead, Detached, Host, ReadOnly, BadValue, NotReadable };

// Raises the Lua error for `f`; called after every C++ local of the failing call is gone. `dead` is
// the class of a destroyed object the call was made on.
int Raise(lua_State* L, Fail f, const TypeInfo* type, const char* member, const TypeInfo* dead = nullptr) {
    const char* cls = type->name.c_str();
    switch (f) {
        case Fail::BadArgs:
            if (!member) return luaL_error(L, "invalid arguments to %s constructor!", cls);
            return luaL_error(L, "invalid arguments to %s.%s!", cls, member);
        case Fail::Dead: {
            // Named as the script sees the object: its own class, and the member it used.
            const char* own = (dead ? dead : type)->name.c_str();
            return luaL_error(L, "attempt to use a destroyed %s (%s.%s)", own, own, member);
        }
        case Fail::Detached: {
            const char* own = (dead ? dead : type)->name.c_str();
            return luaL_error(
                L, "attempt to use a %s that is on no scene object (%s.%s): add it with AddComponent", own,
                own, member);
        }
        case Fail::ReadOnly:
            return luaL_error(L, "%s.%s is read-only", cls, member);
        case Fail::BadValue:
            return luaL_error(L, "invalid value for %s.%s!", cls, member);
        case Fail::NotReadable:
            return luaL_error(L, "%s.%s cannot be read from Lua", cls, member);
        case Fail::Host:
            return lua_error(L);  // the message is on the stack
        case Fail::None:
            break;
    }
    return 0;
}

// A component that a script made with `Class()`: on no scene object, so only its fields can be used.
bool Detached(const ObjectBox* b, Object* o) {
    return b->owner != Owner::None && b->type->isComponent && !static_cast<Component*>(o)->gameObject();
}

// The object at `idx` as `owner` for a member call; `field`: a plain field, usable on any live object.
Object* CheckSelf(lua_State* L, int idx, const TypeInfo* owner, Fail& fail, bool field = false) {
    ObjectBox* b = ToObjectBox(L, idx);
    if (!b || !b->type->IsA(owner)) {
        fail = Fail::BadArgs;
        return nullptr;
    }
    Object* o = Live(b);
    if (!o)
        fail = Fail::Dead;
    else if (!field && Detached(b, o))
        fail = Fail::Detached, o = nullptr;
    return o;
}

// The class of the object at `idx`, for messages.
const TypeInfo* BoxType(lua_State* L, int idx) {
    ObjectBox* b = ToObjectBox(L, idx);
    return b ? b->type : nullptr;
}

// The frame of the generic entry points: `attempt` returns its result count, or -1 with `fail` set. A
// C++ exception it throws becomes Fail::Host with its message pushed; every local of the attempt is
// gone by then, and the caller raises the error with none of its own left.
template <class Attempt>
int Attempted(lua_State* L, Fail& fail, Attempt&& attempt) {
    std::exception_ptr failure;
    try {
        return attempt();
    } catch (...) {
        if (detail::InLuaUnwind()) throw;
        detail::CaptureHostError(failure);
    }
    detail::PushHostError(L, std::move(failure));
    fail = Fail::Host;
    return -1;
}

}  // namespace

int detail::MethodCall(lua_State* L) {
    const Member* m = static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    Fail fail = Fail::None;
    const int r = Attempted(L, fail, [&] {
        Object* self = m->isStatic ? nullptr : CheckSelf(L, 1, m->owner, fail);
        if (fail != Fail::None) return -1;
        for (const auto& o : m->overloads) {
            if (!o.call) continue;
            const int n = o.call(L, o, self);
            if (n >= 0) return n;
        }
        fail = Fail::BadArgs;
        return -1;
    });
    if (r >= 0) return r;
    return Raise(L, fail, m->owner, m->name.c_str(), m->isStatic ? nullptr : BoxType(L, 1));
}

// Argument 1 is the class table; the arguments follow it.
int detail::ConstructCall(lua_State* L) {
    const TypeInfo* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    Fail fail = Fail::None;
    const int r = Attempted(L, fail, [&] {
        for (const auto& o : type->constructors) {
            if (!o.call) continue;
            const int n = o.call(L, o, nullptr);
            if (n >= 0) return n;
        }
        // A class without a registered constructor still builds with no arguments: a host class as
        // an object the script owns (a component on no scene object), a class of static members as an
        // instance that holds nothing.
        if (type->constructors.empty() && lua_gettop(L) == 1) {
            if (type->make) {
                PushOwnedObject(L, type->make(), type);
                return 1;
            }
            if (type->plainInstances) {
                PushPlainInstance(L, type);
                return 1;
            }
        }
        fail = Fail::BadArgs;
        return -1;
    });
    if (r >= 0) return r;
    return Raise(L, fail, type, nullptr);
}

namespace {

int GetMember(lua_State* L, const Member& m, int selfIdx) {
    Fail fail = Fail::None;
    const int r = Attempted(L, fail, [&] {
        Object* self = m.isStatic ? nullptr : CheckSelf(L, selfIdx, m.owner, fail, !m.isProperty);
        if (fail != Fail::None) return -1;
        if (m.get) return m.get(L, m, self);
        if (m.getValue) {
            PushReflectValue(L, m.getValue(self));
            return 1;
        }
        fail = Fail::NotReadable;
        return -1;
    });
    if (r >= 0) return r;
    return Raise(L, fail, m.owner, m.name.c_str(), m.isStatic ? nullptr : BoxType(L, selfIdx));
}

int SetMember(lua_State* L, const Member& m, int selfIdx, int valueIdx) {
    Fail fail = Fail::None;
    const int r = Attempted(L, fail, [&] {
        Object* self = m.isStatic ? nullptr : CheckSelf(L, selfIdx, m.owner, fail, !m.isProperty);
        if (fail != Fail::None) return -1;
        if (m.readOnly)
            fail = Fail::ReadOnly;
        else if (m.set)
            fail = m.set(L, m, self, valueIdx) ? Fail::None : Fail::BadValue;
        else if (m.setValue)
            fail = m.setValue(self, ToReflectValue(L, valueIdx)) ? Fail::None : Fail::BadValue;
        else
            fail = Fail::ReadOnly;
        return fail == Fail::None ? 0 : -1;
    });
    if (r >= 0) return r;
    return Raise(L, fail, m.owner, m.name.c_str(), m.isStatic ? nullptr : BoxType(L, selfIdx));
}

// A method as scripts see it: the member's own entry point when it has one and nothing to choose
// between, the generic dispatch otherwise.
void PushMethod(lua_State* L, const Member* m) {
    lua_CFunction f = &detail::MethodCall;
    if (m->overloads.size() == 1 && m->overloads.front().entry)
        f = reinterpret_cast<lua_CFunction>(m->overloads.front().entry);
    lua_pushlightuserdata(L, const_cast<Member*>(m));
    lua_pushcclosure(L, f, 1);
}

// Pushes what a member table holds for `m`: a method's closure, or the member itself.
void PushMemberEntry(lua_State* L, const Member* m) {
    if (m->kind == MemberKind::Method)
        PushMethod(L, m);
    else
        lua_pushlightuserdata(L, const_cast<Member*>(m));
}

// A class that is not prebuilt starts with empty member tables: the first use of a name looks the
// member up in the registration and keeps it in the table (`tableIdx`), so that every later use finds
// it as a prebuilt one would. Names that are no member are looked up again on each use. Leaves the
// entry (or nil) on the stack and returns its Lua type.
int ResolveMember(lua_State* L, int tableIdx, int keyIdx, const TypeInfo* type, bool statics) {
    lua_pop(L, 1);  // the nil of the missed lookup
    if (type->prebuilt || lua_type(L, keyIdx) != LUA_TSTRING) {
        lua_pushnil(L);
        return LUA_TNIL;
    }
    std::size_t n = 0;
    const char* name = lua_tolstring(L, keyIdx, &n);
    const Member* m =
        statics ? type->FindStatic(std::string_view(name, n)) : type->FindInstance(std::string_view(name, n));
    if (!m || m->kind == MemberKind::Operator || (statics && m->kind == MemberKind::Method)) {
        lua_pushnil(L);
        return LUA_TNIL;
    }
    lua_pushvalue(L, keyIdx);
    PushMemberEntry(L, m);
    lua_pushvalue(L, -1);
    lua_insert(L, -3);
    lua_rawset(L, tableIdx);
    return lua_type(L, -1);
}

// --- instances: upvalue 1 is the class's member table (name -> method closure or member entry), 2 the
// class
int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TNIL)
        t = ResolveMember(L, lua_upvalueindex(1), 2,
                          static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2))), false);
    if (t != LUA_TLIGHTUSERDATA) return 1;  // a method, or nil
    const Member* m = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return GetMember(L, *m, 1);
}

int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TNIL)
        t = ResolveMember(L, lua_upvalueindex(1), 2,
                          static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2))), false);
    ObjectBox* b = ToObjectBox(L, 1);
    const TypeInfo* type = b ? b->type : nullptr;
    if (t != LUA_TLIGHTUSERDATA) {
        if (!type) return 0;
        if (t == LUA_TFUNCTION)
            return luaL_error(L, "cannot assign to the method %s.%s", type->name.c_str(), lua_tostring(L, 2));
        return luaL_error(L, "%s has no member '%s'", type->name.c_str(), luaL_tolstring(L, 2, nullptr));
    }
    const Member* m = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return SetMember(L, *m, 1, 3);
}

// The box stays a valid, released value: a finalizer of the script's may still reach it.
int InstanceGc(lua_State* L) {
    if (ObjectBox* b = ToObjectBox(L, 1)) ReleaseBox(L, b, true);
    return 0;
}

int InstanceClose(lua_State* L) {
    if (ObjectBox* b = ToObjectBox(L, 1)) ReleaseBox(L, b, false);
    return 0;
}

int InstanceToString(lua_State* L) {
    ObjectBox* b = ToObjectBox(L, 1);
    if (!b) return luaL_tolstring(L, 1, nullptr), 1;
    if (Object* o = Live(b))
        lua_pushfstring(L, "%s: %s (%I)", b->type->name.c_str(), o->Name().c_str(),
                        static_cast<lua_Integer>(o->InstanceId()));
    else
        lua_pushfstring(L, "%s: destroyed", b->type->name.c_str());
    return 1;
}

// Marks `type`, its bases and their interfaces as published: their members are reachable from here on,
// so they take no more.
void MarkChainPublished(const TypeInfo* type) {
    for (const TypeInfo* t = type; t; t = t->base) {
        t->MarkPublished();
        for (const TypeInfo* i : t->interfaces) MarkChainPublished(i);
    }
}

// Every member of `type` and its bases, the most derived winning, then its interfaces'; methods as
// closures. Empty for a class that is not prebuilt: its members come in as scripts use them. The
// tables are built once, so the classes they are built from take no more members.
void PushMemberTable(lua_State* L, const TypeInfo* type, bool statics) {
    MarkChainPublished(type);
    lua_newtable(L);
    if (!type->prebuilt) return;
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = type; t; t = t->base) chain.push_back(t);
    if (!statics) {
        // Interface members go in first, so that the class's own of the same name win.
        for (const TypeInfo* t : chain)
            for (const TypeInfo* i : t->interfaces)
                for (const auto& m : i->members) {
                    if (m->isStatic || m->kind == MemberKind::Operator) continue;
                    lua_pushlstring(L, m->name.data(), m->name.size());
                    PushMemberEntry(L, m.get());
                    lua_rawset(L, -3);
                }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const auto& m : (*it)->members) {
            if (m->isStatic != statics) continue;
            if (statics && m->kind == MemberKind::Method) continue;  // those go on the class table itself
            lua_pushlstring(L, m->name.data(), m->name.size());
            if (m->kind == MemberKind::Method) {
                PushMethod(L, m.get());
            } else {
                lua_pushlightuserdata(L, const_cast<Member*>(m.get()));
            }
            lua_rawset(L, -3);
        }
    }
}

void PushInstanceMeta(lua_State* L, const TypeInfo* type) {
    EnvState& s = StateOf(L);
    if (s.metaRefs.size() <= static_cast<std::size_t>(type->index))
        s.metaRefs.resize(type->index + 1, LUA_NOREF);
    int& ref = s.metaRefs[type->index];
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    lua_createtable(L, 0, 8);
    PushMemberTable(L, type, false);
    lua_pushvalue(L, -1);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, &InstanceIndex, 2);
    lua_setfield(L, -3, "__index");
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, &InstanceNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &InstanceGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &InstanceClose);
    lua_setfield(L, -2, "__close");
    lua_pushcfunction(L, &InstanceToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, type->name.c_str());
    lua_setfield(L, -2, "__name");
    lua_pushstring(L, type->name.c_str());
    lua_setfield(L, -2, "__metatable");  // scripts cannot replace __gc or reach the member table
    lua_pushvalue(L, -1);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The most derived registered class of an object whose own type is not registered.
const TypeInfo* NearestType(const Object* obj) {
    const TypeInfo* best = nullptr;
    int bestDepth = -1;
    for (const auto& t : Registry::Global().types()) {
        if (!t->isObject || !t->cast(const_cast<Object*>(obj))) continue;
        int depth = 0;
        for (const TypeInfo* p = t.get(); p->base; p = p->base) ++depth;
        if (depth > bestDepth) best = t.get(), bestDepth = depth;
    }
    return best;
}

// The class of an object not of exactly the class it is handed over as: looked up once per C++ type
// (hashing a type's name costs more than the rest of making a script value).
const TypeInfo* LookUpType(lua_State* L, const Object* obj, const TypeInfo* staticType) {
    const std::type_info& dynamic = typeid(*obj);
    auto& known = StateOf(L).dynamicTypes;
    if (auto it = known.find(&dynamic); it != known.end()) return it->second;
    if (const TypeInfo* t = Registry::Global().Find(dynamic)) {
        known.emplace(&dynamic, t);  // a registration is for good; a nearer class may still come
        return t;
    }
    const TypeInfo* near = NearestType(obj);
    return near ? near : staticType;
}

// The class an object is seen as; most objects are of exactly the class they are handed over as.
inline const TypeInfo* DynamicType(lua_State* L, const Object* obj, const TypeInfo* staticType) {
    if (staticType && staticType->type == typeid(*obj)) return staticType;
    return LookUpType(L, obj, staticType);
}

// A method of a class that is not prebuilt, looked up on the class table by name: static ones first,
// then instance ones (`Class.Method(obj, ...)`). Found, it is set on the class table (argument 1) for
// good and left on the stack; returns whether it was.
bool ResolveClassMethod(lua_State* L, const TypeInfo* type) {
    if (type->prebuilt || lua_type(L, 2) != LUA_TSTRING) return false;
    std::size_t n = 0;
    const char* name = lua_tolstring(L, 2, &n);
    const std::string_view key(name, n);
    const Member* m = type->FindStatic(key);
    if (!m || m->kind != MemberKind::Method) m = type->FindInstance(key);
    if (!m || m->kind != MemberKind::Method) return false;
    lua_pushvalue(L, 2);
    PushMethod(L, m);
    lua_pushvalue(L, -1);
    lua_insert(L, -3);
    lua_rawset(L, 1);
    return true;
}

// --- class tables: upvalue 1 is the static member table, 2 the type
int ClassIndex(lua_State* L) {
    const auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TNIL) {
        lua_pop(L, 1);
        if (ResolveClassMethod(L, type)) return 1;
        lua_pushnil(L);
        t = ResolveMember(L, lua_upvalueindex(1), 2, type, true);
    }
    if (t != LUA_TLIGHTUSERDATA) return 1;
    const Member* m = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return GetMember(L, *m, 0);
}

int ClassNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TNIL)
        t = ResolveMember(L, lua_upvalueindex(1), 2,
                          static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2))), true);
    if (t != LUA_TLIGHTUSERDATA) {
        lua_pop(L, 1);
        lua_rawset(L, 1);  // scripts may hang their own things on a class table
        return 0;
    }
    const Member* m = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return SetMember(L, *m, 0, 3);
}

int ClassToString(lua_State* L) {
    const TypeInfo* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushfstring(L, "class %s", type->path.c_str());
    return 1;
}

// Installs the members of the class table at `idx`: static methods on the table, static values and
// the constructor through its metatable.
void InstallClass(lua_State* L, int idx, const TypeInfo* type) {
    idx = lua_absindex(L, idx);
    MarkChainPublished(type);
    std::vector<const TypeInfo*> chain;
    if (type->prebuilt)
        for (const TypeInfo* t = type; t; t = t->base) chain.push_back(t);
    // Instance methods too (`Class.Method(obj, ...)`), then static ones, which win a clash of names.
    for (bool statics : {false, true}) {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            for (const auto& m : (*it)->members) {
                if (m->isStatic != statics || m->kind != MemberKind::Method) continue;
                lua_pushlstring(L, m->name.data(), m->name.size());
                PushMethod(L, m.get());
                lua_rawset(L, idx);
            }
        }
    }
    lua_createtable(L, 0, 5);
    PushMemberTable(L, type, true);
    const int statics = lua_gettop(L);
    // A single constructor is called through its own entry point, as a method with one overload is.
    lua_CFunction construct = &detail::ConstructCall;
    if (type->constructors.size() == 1 && type->constructors.front().entry)
        construct = reinterpret_cast<lua_CFunction>(type->constructors.front().entry);
    const std::pair<const char*, lua_CFunction> fns[] = {{"__index", &ClassIndex},
                                                         {"__newindex", &ClassNewIndex},
                                                         {"__call", construct},
                                                         {"__tostring", &ClassToString}};
    for (auto& [name, fn] : fns) {
        lua_pushvalue(L, statics);
        lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
        if (fn != construct) {
            lua_pushcclosure(L, fn, 2);
        } else {
            // Constructors that build the object in its value set the metatable from here.
            if (type->isObject && !type->constructors.empty())
                PushInstanceMeta(L, type);
            else
                lua_pushnil(L);
            lua_pushcclosure(L, fn, 3);
        }
        lua_setfield(L, statics - 1, name);
    }
    lua_pop(L, 1);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, idx);
}

// First touch of a class table: install its members, then do what the script asked.
int StubIndex(lua_State* L) {
    InstallClass(L, 1, static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1))));
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}
int StubNewIndex(lua_State* L) {
    InstallClass(L, 1, static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1))));
    lua_settop(L, 3);
    lua_settable(L, 1);
    return 0;
}
int StubCall(lua_State* L) {
    InstallClass(L, 1, static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1))));
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Leaves on the stack the table at the dotted `path` below the globals, creating missing levels,
// and returns the last segment (the name to set in it).
std::string WalkPath(lua_State* L, const std::string& path) {
    lua_pushglobaltable(L);
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        if (dot == std::string::npos) return path.substr(start);
        const std::string seg = path.substr(start, dot - start);
        lua_pushlstring(L, seg.data(), seg.size());
        if (lua_rawget(L, -2) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, seg.data(), seg.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        start = dot + 1;
    }
}

void PublishClass(lua_State* L, const TypeInfo* type) {
    EnvState& s = StateOf(L);
    if (s.classRefs.size() <= static_cast<std::size_t>(type->index))
        s.classRefs.resize(type->index + 1, LUA_NOREF);
    if (s.classRefs[type->index] != LUA_NOREF) return;
    const std::string leaf = WalkPath(L, type->path);
    lua_newtable(L);  // the class table
    lua_createtable(L, 0, 4);
    const std::pair<const char*, lua_CFunction> stubs[] = {
        {"__index", &StubIndex}, {"__newindex", &StubNewIndex}, {"__call", &StubCall}};
    for (auto& [name, fn] : stubs) {
        lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
        lua_pushcclosure(L, fn, 1);
        lua_setfield(L, -2, name);
    }
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    s.classRefs[type->index] = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushlstring(L, leaf.data(), leaf.size());
    lua_insert(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Sets the value on top of the stack (popped) at the dotted `path` below the globals.
void SetAtPath(lua_State* L, const std::string& path) {
    const std::string leaf = WalkPath(L, path);
    lua_pushlstring(L, leaf.data(), leaf.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// Names to numbers and numbers to names: `Mode.Run == 3` and `Mode[3] == "Run"` (the first name of a
// number, when several share it).
void PublishEnum(lua_State* L, const reflect::EnumInfo& e) {
    lua_createtable(L, static_cast<int>(e.values.size()), static_cast<int>(e.values.size()));
    for (const auto& [name, value] : e.values) {
        lua_pushinteger(L, static_cast<lua_Integer>(value));
        lua_setfield(L, -2, name.c_str());
        if (lua_rawgeti(L, -1, static_cast<lua_Integer>(value)) == LUA_TNIL) {
            lua_pushlstring(L, name.data(), name.size());
            lua_rawseti(L, -3, static_cast<lua_Integer>(value));
        }
        lua_pop(L, 1);
    }
    for (const auto& alias : e.aliases) {
        lua_pushvalue(L, -1);
        SetAtPath(L, alias);
    }
    SetAtPath(L, e.path);
}

// A record's table: `Record()` makes a new record with every field at its default.
int RecordCall(lua_State* L) {
    const auto* r = static_cast<const reflect::RecordInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    Fail fail = Fail::None;
    const int n = Attempted(L, fail, [&] {
        if (lua_gettop(L) != 1) return -1;
        const reflect::Value v = r->make();
        PushRecord(L, r->type, nullptr);  // an empty table of the record's shape
        const auto& values = std::get<reflect::ValueList>(v);
        for (std::size_t i = 0; i < values.size(); ++i) {
            PushReflectValue(L, values[i]);
            lua_setfield(L, -2, r->fields[i].name.c_str());
        }
        return 1;
    });
    if (n >= 0) return n;
    if (fail == Fail::Host) return lua_error(L);
    return luaL_error(L, "invalid arguments to %s constructor!", r->name.c_str());
}

void PublishRecord(lua_State* L, const reflect::RecordInfo& r) {
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, const_cast<reflect::RecordInfo*>(&r));
    lua_pushcclosure(L, &RecordCall, 1);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    SetAtPath(L, r.path);
}

}  // namespace

// The object goes last, when nothing of the value refers to it any more. A collected value is out of
// the cache's table already: the collector clears weak values before it runs finalizers.
void ReleaseBox(lua_State* L, ObjectBox* b, bool collected) {
    Object* obj = Live(b);
    if (b->slot != 0) StateOf(L).cache.Remove(L, b->slot, !collected);
    b->slot = 0;
    b->serial = 0;
    b->share.reset();
    b->cell.reset();  // from here the value reads as destroyed, and a second release does nothing
    if (!obj) return;
    if (b->owner == Owner::Heap)
        delete obj;
    else if (b->owner == Owner::InPlace)
        obj->~Object();  // the storage is the value's, freed with it
}

ObjectBox* ToObjectBox(lua_State* L, int idx) {
    // Only full userdata have both a block and a length (a light one has no length). A box is that
    // long, or longer when its object lives in its storage.
    auto* b = static_cast<ObjectBox*>(lua_touserdata(L, idx));
    if (!b) return nullptr;
    const std::size_t len = lua_rawlen(L, idx);
    if (len != sizeof(ObjectBox) && (len < sizeof(ObjectBox) || b->owner != Owner::InPlace)) return nullptr;
    return b->magic == ObjectBox::kMagic ? b : nullptr;
}

Object* ToObject(lua_State* L, int idx, const TypeInfo* type) {
    ObjectBox* b = ToObjectBox(L, idx);
    if (!b || !b->type->IsA(type)) return nullptr;
    return Live(b);
}

namespace {
// Gives the box on top of the stack its class, its handle and its place in the cache. Objects owned
// elsewhere are tracked, so that the tick drops the handles of those that die; an object its value
// owns lives as long as the value.
void EnterBox(lua_State* L, ObjectBox* b, Object* obj, const TypeInfo* type, Owner owner, int meta = 0) {
    EnvState& s = StateOf(L);
    b->type = type;
    if (owner == Owner::InPlace) {
        // The box outlives nothing of an object in its own storage, so it reads the object's cell
        // without a share in it (no count to change).
        b->cell = std::shared_ptr<Object*>(std::shared_ptr<Object*>(), obj->LifeCell().get());
    } else {
        b->cell = obj->LifeCell();
    }
    b->owner = owner;
    if (meta != 0)
        lua_pushvalue(L, meta);
    else
        PushInstanceMeta(L, type);
    lua_setmetatable(L, -2);
    b->slot = s.cache.Enter(L, obj->InstanceId());
    if (owner == Owner::None) b->serial = s.cache.Track(b->slot);
}

}  // namespace

ObjectBox* detail::PushBox(lua_State* L, std::size_t size, bool roomy) {
    if (!roomy && !lua_checkstack(L, 3)) luaL_error(L, "stack overflow (making a host object's value)");
    return new (lua_newuserdatauv(L, size, 0)) ObjectBox();
}

void PushObject(lua_State* L, Object* obj, const TypeInfo* staticType) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    EnvState& s = StateOf(L);
    luaL_checkstack(L, 3, nullptr);
    if (s.cache.PushValue(L, obj->InstanceId())) return;
    const TypeInfo* type = DynamicType(L, obj, staticType);
    if (!type)
        throw std::logic_error("no registered class for a host object of type " + Demangled(typeid(*obj)));
    EnterBox(L, detail::PushBox(L, sizeof(ObjectBox), true), obj, type, Owner::None);  // room checked above
}

void PushOwnedObject(lua_State* L, std::unique_ptr<Object> obj, const TypeInfo* staticType) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    const TypeInfo* type = DynamicType(L, obj.get(), staticType);
    if (!type) throw std::logic_error("no registered class for a host object");
    ObjectBox* b = detail::PushBox(L, sizeof(ObjectBox));
    // The box takes the object over before anything else can fail: once its metatable is set, its
    // finalizer destroys it (only a memory error while a class's metatable is first made loses it).
    EnterBox(L, b, obj.release(), type, Owner::Heap);
}

void PushAsset(lua_State* L, std::shared_ptr<Object> asset, const TypeInfo* staticType) {
    PushObject(L, asset.get(), staticType);
    if (ObjectBox* b = asset ? ToObjectBox(L, -1) : nullptr; b && !b->share) b->share = std::move(asset);
}

namespace {
void PushPlainInstance(lua_State* L, const TypeInfo* type) {
    ObjectBox* b = detail::PushBox(L, sizeof(ObjectBox));
    EnterBox(L, b, new PlainInstance(), type, Owner::Heap);
}
}  // namespace

void PushRecord(lua_State* L, std::type_index type, const void* record) {
    const reflect::RecordInfo* r = Registry::Global().FindRecord(type);
    if (!r) throw std::logic_error("no registered record for a value of type " + Demangled(type));
    luaL_checkstack(L, 3, nullptr);
    lua_createtable(L, 0, static_cast<int>(r->fields.size()));
    if (!record) return;
    for (const auto& f : r->fields) {
        PushReflectValue(L, f.get(record));
        lua_setfield(L, -2, f.name.c_str());
    }
}

bool ReadRecord(lua_State* L, int idx, std::type_index type, void* record) {
    const reflect::RecordInfo* r = Registry::Global().FindRecord(type);
    if (!r || lua_type(L, idx) != LUA_TTABLE) return false;
    idx = lua_absindex(L, idx);
    luaL_checkstack(L, 2, nullptr);
    for (const auto& f : r->fields) {
        const bool given = lua_getfield(L, idx, f.name.c_str()) != LUA_TNIL;
        const bool ok = !given || f.set(record, ToReflectValue(L, -1));
        lua_pop(L, 1);
        if (!ok) return false;
    }
    return true;
}

reflect::Any Stack<reflect::Any>::Get(lua_State* L, int i) {
    // A colour stays a colour; everything else converts as any registry value does.
    if (const ValueBox* v = ToValueBox(L, i); v && v->kind == ValueKind::Color)
        return reflect::Any::Color{Stack<Vector4>::Get(L, i)};
    reflect::Any out;
    reflect::ValueOf<reflect::Any>::From(ToReflectValue(L, i), out);
    return out;
}

bool Stack<reflect::Any>::AnyValueKind(lua_State* L, int i) {
    const ValueBox* v = ToValueBox(L, i);
    return v &&
           (v->kind == ValueKind::Vector2 || v->kind == ValueKind::Vector3 || v->kind == ValueKind::Vector4 ||
            v->kind == ValueKind::Color || v->kind == ValueKind::Quaternion);
}

void Stack<reflect::Any>::Push(lua_State* L, const reflect::Any& a) {
    std::visit(
        [L](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                lua_pushnil(L);
            else if constexpr (std::is_same_v<X, Ref<Object>>)
                PushObject(L, x.Get(), nullptr);
            else if constexpr (std::is_same_v<X, reflect::Any::Color>)
                PushColor(L, x.rgba);
            else
                Stack<X>::Push(L, x);
        },
        a.variant());
}

void detail::AdoptInPlace(lua_State* L, ObjectBox* box, Object* obj, const TypeInfo* type, int meta) {
    if (!type) {
        const std::string name = Demangled(typeid(*obj));
        obj->~Object();
        throw std::logic_error("no registered class for a host object of type " + name);
    }
    EnterBox(L, box, obj, type, Owner::InPlace, meta);
}

void PublishRegistry(lua_State* L) {
    EnvState& s = StateOf(L);
    const Registry& r = Registry::Global();
    if (s.publishedGeneration == r.generation()) return;
    for (; s.publishedTypes < r.types().size(); ++s.publishedTypes)
        PublishClass(L, r.types()[s.publishedTypes].get());
    for (; s.publishedEnums < r.enums().size(); ++s.publishedEnums)
        PublishEnum(L, *r.enums()[s.publishedEnums]);
    for (; s.publishedRecords < r.records().size(); ++s.publishedRecords)
        PublishRecord(L, *r.records()[s.publishedRecords]);
    s.publishedGeneration = r.generation();
}

void PushClassTable(lua_State* L, const TypeInfo* type) {
    PublishRegistry(L);
    EnvState& s = StateOf(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.classRefs.at(type->index));
    if (lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__metatable");
        const bool installed = lua_isboolean(L, -1);
        lua_pop(L, 2);
        if (!installed) InstallClass(L, -1, type);
    }
}

void PushReflectValue(lua_State* L, const reflect::Value& v) {
    std::visit(
        [L](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
                lua_pushnil(L);
            } else if constexpr (std::is_same_v<X, Object*>) {
                PushObject(L, x, nullptr);
            } else if constexpr (std::is_same_v<X, std::shared_ptr<Object>>) {
                PushObject(L, x.get(), nullptr);
            } else if constexpr (std::is_same_v<X, reflect::ValueList>) {
                luaL_checkstack(L, 2, nullptr);
                lua_createtable(L, static_cast<int>(x.size()), 0);
                lua_Integer k = 1;
                for (const auto& e : x) {
                    PushReflectValue(L, e);
                    lua_rawseti(L, -2, k++);
                }
            } else {
                Stack<X>::Push(L, x);
            }
        },
        static_cast<const reflect::ValueVariant&>(v));
}

reflect::Value ToReflectValue(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TBOOLEAN:
            return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER:
            if (lua_isinteger(L, idx)) return static_cast<std::int64_t>(lua_tointeger(L, idx));
            return static_cast<double>(lua_tonumber(L, idx));
        case LUA_TSTRING:
            return Stack<std::string>::Get(L, idx);
        case LUA_TUSERDATA: {
            if (ObjectBox* b = ToObjectBox(L, idx)) return Live(b);
            if (Stack<Vector2>::Is(L, idx)) return Stack<Vector2>::Get(L, idx);
            if (Stack<Vector3>::Is(L, idx)) return Stack<Vector3>::Get(L, idx);
            if (Stack<Vector4>::Is(L, idx)) return Stack<Vector4>::Get(L, idx);
            if (Stack<Quaternion>::Is(L, idx)) return Stack<Quaternion>::Get(L, idx);
            return std::monostate{};
        }
        default:
            return std::monostate{};
    }
}

}  // namespace engine::lua
