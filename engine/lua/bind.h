// The Lua side of a registration: lua::Class<T, Base>("Name") is reflect's class builder with the Lua
// backend, so the one registration gives the scene loader its generic access and scripts their fast
// entry points (argument checks against every accepted arity, conversions, no lookup by string).
//
//     lua::Class<AudioPlayer, engine::Behaviour>("AudioPlayer")
//         .Method("PlayEffect", &AudioPlayer::PlayEffect, reflect::Defaults(false))
//         .Params({"clip", "loop"})
//         .Doc("Plays a sound effect and returns its number.")
//         .Property("BgmVolume", &AudioPlayer::BgmVolume, &AudioPlayer::SetBgmVolume)
//         .Static("Instance", &AudioPlayer::Instance);
#pragma once

#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "engine/lua/stack.h"
#include "engine/reflect/registry.h"

namespace engine::lua {

namespace detail {

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class Args, std::size_t I>
using ArgT = Bare<std::tuple_element_t<I, Args>>;

// The script's argument for parameter I is acceptable (or absent, which the arity check has ruled on).
template <class Args, std::size_t I>
bool ArgOk(lua_State* L, int base, int n) {
    using A = ArgT<Args, I>;
    if constexpr (reflect::IsVarArgs<A>::value) {
        static_assert(I + 1 == std::tuple_size_v<Args>, "VarArgs must be the last parameter");
        for (int k = static_cast<int>(I); k < n; ++k)
            if (!StackOf<typename A::Element>::Is(L, base + k)) return false;
        return true;
    } else {
        return static_cast<int>(I) >= n || StackOf<A>::Is(L, base + static_cast<int>(I));
    }
}

// Every given argument is acceptable for its parameter.
template <class Args, std::size_t... I>
bool CheckArgs(lua_State* L, int base, int n, std::index_sequence<I...>) {
    (void)L, (void)base, (void)n;
    return (true && ... && ArgOk<Args, I>(L, base, n));
}

// The value of parameter I: the script's argument, or its default when the script left it out.
template <class Args, std::size_t I, class Defaults>
ArgT<Args, I> ArgValue(lua_State* L, int base, int n, const Defaults& defaults) {
    using A = ArgT<Args, I>;
    constexpr std::size_t N = std::tuple_size_v<Args>;
    if constexpr (reflect::IsVarArgs<A>::value) {
        A out;
        for (int k = static_cast<int>(I); k < n; ++k)
            out.push_back(StackOf<typename A::Element>::Get(L, base + k));
        return out;
    } else {
        constexpr std::size_t K = std::tuple_size_v<std::decay_t<decltype(defaults.values)>>;
        if constexpr (I + K >= N) {
            if (static_cast<int>(I) >= n) return A(std::get<I + K - N>(defaults.values));
        }
        return StackOf<A>::Get(L, base + static_cast<int>(I));
    }
}

template <class R>
int PushResult(lua_State* L, R&& r) {
    using B = Bare<R>;
    if constexpr (std::is_same_v<B, std::unique_ptr<typename B::element_type>>) {
        using E = typename B::element_type;
        PushOwnedObject(L, std::unique_ptr<Object>(r.release()), reflect::TypeOf<E>());
    } else {
        StackOf<R>::Push(L, std::forward<R>(r));
    }
    return 1;
}

template <class T>
struct IsUniquePtr : std::false_type {};
template <class T, class D>
struct IsUniquePtr<std::unique_ptr<T, D>> : std::true_type {};

// kConstructor: the call runs as a class table's __call, whose upvalue 3 is the instance metatable.
template <class Self, class Args, bool kConstructor, class Stored, std::size_t... I>
int Invoke(lua_State* L, const Stored& s, Self* self, int base, int n, std::index_sequence<I...>) {
    using R = decltype(reflect::InvokeOn<Self>(s.f, self, ArgValue<Args, I>(L, base, n, s.defaults)...));
    if constexpr (std::is_void_v<R>) {
        reflect::InvokeOn<Self>(s.f, self, ArgValue<Args, I>(L, base, n, s.defaults)...);
        return 0;
    } else if constexpr (reflect::IsNew<Bare<decltype(s.f)>>::value) {
        using N = typename Bare<decltype(s.f)>::Type;
        if constexpr (kConstructor)
            BuildInPlace<N>(L, lua_upvalueindex(3), true, ArgValue<Args, I>(L, base, n, s.defaults)...);
        else
            PushNewObject<N>(L, ArgValue<Args, I>(L, base, n, s.defaults)...);
        return 1;
    } else if constexpr (IsUniquePtr<Bare<R>>::value) {
        auto owned = reflect::InvokeOn<Self>(s.f, self, ArgValue<Args, I>(L, base, n, s.defaults)...);
        using E = typename Bare<R>::element_type;
        PushOwnedObject(L, std::unique_ptr<Object>(owned.release()), reflect::TypeOf<E>());
        return 1;
    } else {
        StackOf<R>::Push(L, reflect::InvokeOn<Self>(s.f, self, ArgValue<Args, I>(L, base, n, s.defaults)...));
        return 1;
    }
}

// The script argument counts a callable accepts, fixed by its parameter types and the number of its
// defaults (what the registration records as the overload's minArgs and maxArgs).
template <class Stored, bool kSelf>
constexpr std::pair<int, int> ArityOfStored() {
    using Args = typename reflect::ScriptArgs<decltype(Stored::f), kSelf>::Type;
    return reflect::ArityOf<Args, std::tuple_size_v<decltype(Stored::defaults.values)>>();
}

// Checks the arguments (from stack index kBase on) against the accepted counts and types, then calls;
// -1 (nothing called) when they do not match. Inlined into each entry point, so that the counts fold
// into constants.
template <class T, class Stored, bool kSelf, int kBase>
[[gnu::always_inline]] inline int CallWith(lua_State* L, const Stored& s, Object* self) {
    using F = decltype(s.f);
    using Args = typename reflect::ScriptArgs<F, kSelf>::Type;
    constexpr std::size_t N = std::tuple_size_v<Args>;
    constexpr auto arity = ArityOfStored<Stored, kSelf>();
    const int n = lua_gettop(L) - kBase + 1;
    if (n < arity.first || (arity.second != reflect::kVariadic && n > arity.second)) return -1;
    if (!CheckArgs<Args>(L, kBase, n, std::make_index_sequence<N>{})) return -1;
    constexpr bool kConstructor = !kSelf && kBase == 2;
    if constexpr (kSelf)
        return Invoke<T, Args, false>(L, s, reflect::SelfAs<T>(self), kBase, n,
                                      std::make_index_sequence<N>{});
    else
        return Invoke<void, Args, kConstructor>(L, s, static_cast<void*>(nullptr), kBase, n,
                                                std::make_index_sequence<N>{});
}

// Methods take their arguments after the object, statics from 1, constructors after the class table.
template <class T, class Stored, bool kSelf, int kBase = kSelf ? 2 : 1>
int CallThunk(void* state, const reflect::Overload& o, Object* self) {
    return CallWith<T, Stored, kSelf, kBase>(static_cast<lua_State*>(state),
                                             *static_cast<const Stored*>(o.fn.get()), self);
}

// A callable without state and without defaults is the same as any other instance of its type, so
// a static member made of one (a captureless lambda, typically) needs nothing from its closure.
template <class Stored>
constexpr bool IsStateless() {
    using F = decltype(Stored::f);
    constexpr bool plain = std::is_empty_v<F> && std::is_trivially_default_constructible_v<F>;
    return plain && std::tuple_size_v<decltype(Stored::defaults.values)> == 0;
}

// The callable (and defaults) an overload was registered with.
template <class Stored>
const Stored& StoredOf(const reflect::Overload& o) {
    return *static_cast<const Stored*>(o.fn.get());
}

// What the entry points below share: `attempt` checks the arguments and calls, or returns -1 when
// they do not fit; then `kGeneric` (the generic path, which finds the same fault, nothing having run
// yet) raises the fixed message. A C++ exception thrown by the call is reported here.
template <lua_CFunction kGeneric, class Attempt>
[[gnu::always_inline]] inline int EntryPoint(lua_State* L, Attempt&& attempt) {
    std::exception_ptr failure;
    try {
        const int r = attempt();
        if (r >= 0) return r;
    } catch (...) {
        if (InLuaUnwind()) throw;
        CaptureHostError(failure);
    }
    if (failure) return RaiseHostError(L, std::move(failure));
    return kGeneric(L);
}

// The entry point of a member with one overload: the call without the overload loop and the second
// indirect call of the generic path. A static of a captureless lambda reads nothing from its closure;
// any other static (a function pointer, a lambda with captures or defaults) reads its callable through
// the closure's member.
template <class T, class Stored, bool kSelf>
int DirectCall(lua_State* L) {
    return EntryPoint<&MethodCall>(L, [&] {
        if constexpr (!kSelf && IsStateless<Stored>()) {
            return CallWith<T, Stored, false, 1>(L, Stored{}, nullptr);
        } else {
            const auto* m = static_cast<const reflect::Member*>(lua_touserdata(L, lua_upvalueindex(1)));
            const Stored& s = StoredOf<Stored>(m->overloads.front());
            if constexpr (kSelf) {
                // A component that a script made is on no scene object: the generic path refuses it.
                ObjectBox* b = ToObjectBox(L, 1);
                Object* self =
                    b && (b->owner == Owner::None || !b->type->isComponent) && b->type->IsA(m->owner)
                        ? Live(b)
                        : nullptr;
                return self ? CallWith<T, Stored, true, 2>(L, s, self) : -1;
            } else {
                return CallWith<T, Stored, false, 1>(L, s, nullptr);
            }
        }
    });
}

// A static made of a plain function pointer has nothing for the compiler to inline, and its closure
// would have to be asked for the pointer on every call. Instead each signature has a few entry points
// of its own, each with a slot for one pointer (read with a single load): as fast as a captureless
// lambda. Registrations are process-wide, and so are these slots; the statics of a signature past them
// read their pointer from the closure.
inline constexpr std::size_t kPointerEntries = 8;

template <class Stored>
constexpr bool IsPlainPointer() {
    using F = decltype(Stored::f);
    return std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>> &&
           std::tuple_size_v<decltype(Stored::defaults.values)> == 0;
}

template <class Stored>
struct PointerSlots {
    static inline decltype(Stored::f) fns[kPointerEntries] = {};
    static inline std::size_t used = 0;
};

template <class Stored, std::size_t K>
int PointerCall(lua_State* L) {
    return EntryPoint<&MethodCall>(L, [&] {
        return CallWith<void, Stored, false, 1>(L, Stored{PointerSlots<Stored>::fns[K], {}}, nullptr);
    });
}

// The entry point of slot `k` for `f`, or null when the signature has no slot left.
template <class Stored, std::size_t... K>
lua_CFunction PointerEntry(decltype(Stored::f) f, std::index_sequence<K...>) {
    static constexpr lua_CFunction entries[] = {&PointerCall<Stored, K>...};
    std::size_t& used = PointerSlots<Stored>::used;
    if (used == kPointerEntries) return nullptr;
    PointerSlots<Stored>::fns[used] = f;
    return entries[used++];
}

// The __call of a class with one constructor, the same shortcut for `Class(...)`: argument 1 is the
// class table, the arguments follow it; upvalue 2 is the class's TypeInfo, 3 its instance metatable.
template <class T, class Stored>
int DirectConstruct(lua_State* L) {
    return EntryPoint<&ConstructCall>(L, [&] {
        if constexpr (IsStateless<Stored>()) {
            return CallWith<T, Stored, false, 2>(L, Stored{}, nullptr);
        } else {
            const auto* t = static_cast<const reflect::TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
            return CallWith<T, Stored, false, 2>(L, StoredOf<Stored>(t->constructors.front()), nullptr);
        }
    });
}

template <class Acc>
int GetThunk(void* state, const reflect::Member& m, Object* self) {
    lua_State* L = static_cast<lua_State*>(state);
    const Acc& a = *static_cast<const Acc*>(m.access.get());
    using V = typename Acc::Type;
    if constexpr (std::is_same_v<V, Vector4>) {
        if (m.hint == reflect::Hint::Color) {
            PushColor(L, a.Read(self));
            return 1;
        }
    }
    if constexpr (IsUniquePtr<V>::value) {
        // A getter that makes a new object hands it to the script, which owns it from then on.
        auto owned = a.Read(self);
        PushOwnedObject(L, std::unique_ptr<Object>(owned.release()),
                        reflect::TypeOf<typename V::element_type>());
    } else {
        StackOf<V>::Push(L, a.Read(self));
    }
    return 1;
}

template <class Acc>
bool SetThunk(void* state, const reflect::Member& m, Object* self, int idx) {
    lua_State* L = static_cast<lua_State*>(state);
    const Acc& a = *static_cast<const Acc*>(m.access.get());
    using V = typename Acc::Type;
    if (!StackOf<V>::Is(L, idx)) return false;
    a.Write(self, StackOf<V>::Get(L, idx));
    return true;
}

}  // namespace detail

struct Backend {
    template <class T, class Stored, bool kSelf>
    static reflect::OverloadThunk Call() {
        return &detail::CallThunk<T, Stored, kSelf>;
    }
    template <class T, class Stored, bool kSelf>
    static reflect::NativeEntry Entry(const Stored& s) {
        lua_CFunction entry = &detail::DirectCall<T, Stored, kSelf>;
        if constexpr (!kSelf && detail::IsPlainPointer<Stored>()) {
            if (lua_CFunction own =
                    detail::PointerEntry<Stored>(s.f, std::make_index_sequence<detail::kPointerEntries>{}))
                entry = own;
        }
        return reinterpret_cast<reflect::NativeEntry>(entry);
    }
    template <class T, class Stored>
    static reflect::OverloadThunk Construct() {
        return &detail::CallThunk<T, Stored, false, 2>;
    }
    template <class T, class Stored>
    static reflect::NativeEntry ConstructEntry() {
        return reinterpret_cast<reflect::NativeEntry>(&detail::DirectConstruct<T, Stored>);
    }
    template <class Acc>
    static reflect::GetThunk Get() {
        return &detail::GetThunk<Acc>;
    }
    template <class Acc>
    static reflect::SetThunk Set() {
        if constexpr (Acc::kWritable)
            return &detail::SetThunk<Acc>;
        else
            return nullptr;
    }
};

template <class T>
using ClassBuilder = reflect::ClassBuilder<T, Backend>;

// Registers T (under `path`, e.g. "engine.GameObject" or "AudioPlayer") in the global registry with
// the Lua backend. Base, when given, must be registered already.
template <class T, class Base = void>
ClassBuilder<T> Class(std::string path) {
    return reflect::Registry::Global().Class<T, Base, Backend>(std::move(path));
}

template <class E>
void Enum(std::string path, std::initializer_list<std::pair<std::string, E>> values, std::string doc = {}) {
    reflect::Registry::Global().Enum<E>(std::move(path), values, std::move(doc));
}

}  // namespace engine::lua
