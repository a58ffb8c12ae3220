// The type registry: one registration per C++ type describes the members that scripts and scene files
// can reach (methods with overloads and trailing defaults, properties, fields, static members,
// constructors, enumerations). This module knows no scripting language; a binding layer passes a
// Backend to the builder so that the same registration also produces its fast entry points.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/reflect/traits.h"
#include "engine/reflect/value.h"

namespace engine::reflect {

struct TypeInfo;
struct Member;
struct Overload;

// Entry points a binding backend stores on the registration; opaque here. `state` is the backend's
// interpreter state, `self` the checked live object (null for static members).
using OverloadThunk = int (*)(void* state, const Overload& o, Object* self);
using GetThunk = int (*)(void* state, const Member& m, Object* self);
using SetThunk = bool (*)(void* state, const Member& m, Object* self, int valueIndex);

// A backend's own entry point for a member whose only overload this is, called by its interpreter
// directly instead of through the generic dispatch; opaque here (the backend casts it back).
using NativeEntry = void (*)();

constexpr int kVariadic = -1;

// The accepted script argument counts {min, max} of parameters `Args` of which the last `kDefaults`
// may be omitted (max is kVariadic when the last parameter is VarArgs).
template <class Args, std::size_t kDefaults>
constexpr std::pair<int, int> ArityOf() {
    constexpr int n = static_cast<int>(std::tuple_size_v<Args>);
    static_assert(kDefaults <= static_cast<std::size_t>(n), "more defaults than parameters");
    if constexpr (LastIsVarArgs<Args>())
        return {n - 1 - static_cast<int>(kDefaults), kVariadic};
    else
        return {n - static_cast<int>(kDefaults), n};
}

// How a value should be presented where its C++ type is ambiguous (a colour is a 4-vector).
enum class Hint { None, Color };

struct Overload {
    int minArgs = 0;
    int maxArgs = 0;                 // kVariadic: open
    std::shared_ptr<const void> fn;  // the callable and its defaults, typed by the backend thunk
    OverloadThunk call = nullptr;
    NativeEntry entry = nullptr;  // set by backends that have one
};

enum class MemberKind { Method, Value };

struct Member {
    std::string name;
    MemberKind kind = MemberKind::Method;
    bool isStatic = false;
    bool readOnly = false;
    Hint hint = Hint::None;
    const TypeInfo* owner = nullptr;
    std::vector<Overload> overloads;     // methods
    std::shared_ptr<const void> access;  // values: the field pointer or getter and setter
    GetThunk get = nullptr;              // values, fast path of the backend
    SetThunk set = nullptr;
    std::function<Value(Object* self)> getValue;  // values, generic path (empty: not representable)
    std::function<bool(Object* self, const Value& v)> setValue;
};

struct TypeInfo {
    std::string name;  // the class name scripts see in messages ("GameObject")
    std::string path;  // where it is published ("engine.GameObject", "AudioPlayer")
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    int index = 0;          // dense, in order of registration
    bool isObject = false;  // derives from engine::Object: instances can reach scripts
    bool isComponent = false;
    std::vector<Overload> constructors;
    std::vector<std::unique_ptr<Member>> members;  // own members, in order of registration
    // The object as this type, or null (dynamic test).
    Object* (*cast)(Object*) = nullptr;
    // A new default instance for the scene loader; empty when the type has no default constructor.
    std::function<std::unique_ptr<Object>()> make;

    bool IsA(const TypeInfo* t) const {
        for (const TypeInfo* p = this; p; p = p->base)
            if (p == t) return true;
        return false;
    }
    // Own member first, then the bases'.
    const Member* Find(std::string_view member) const;

private:
    friend class Registry;
    template <class, class>
    friend class ClassBuilder;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, const Member*, Hash, std::equal_to<>> byName_;
};

struct EnumInfo {
    std::string name;
    std::string path;
    std::type_index type = typeid(void);
    std::vector<std::pair<std::string, std::int64_t>> values;
};

// A registration without a scripting backend (tests of the scene loader, tools).
struct NoBackend {
    template <class T, class Stored, bool kSelf>
    static OverloadThunk Call() {
        return nullptr;
    }
    template <class T, class Stored>
    static OverloadThunk Construct() {
        return nullptr;
    }
    template <class Acc>
    static GetThunk Get() {
        return nullptr;
    }
    template <class Acc>
    static SetThunk Set() {
        return nullptr;
    }
};

template <class T, class Backend = NoBackend>
class ClassBuilder;

// A registered callable with its trailing defaults.
template <class F, class D>
struct Callee {
    F f;
    D defaults;
};

// --- accessors of value members, shared by every backend
template <class T, class M>
struct FieldAccess {
    using Type = M;
    static constexpr bool kWritable = !std::is_const_v<M>;
    M T::*ptr;
    const M& Read(Object* self) const { return static_cast<T*>(self)->*ptr; }
    void Write(Object* self, M v) const {
        if constexpr (kWritable) static_cast<T*>(self)->*ptr = std::move(v);
    }
};

template <class V>
struct StaticVarAccess {
    using Type = std::remove_const_t<V>;
    static constexpr bool kWritable = !std::is_const_v<V>;
    V* ptr;
    const Type& Read(Object*) const { return *ptr; }
    void Write(Object*, Type v) const {
        if constexpr (kWritable) *ptr = std::move(v);
    }
};

// Getter: member function or function object taking the object (or nothing, when static). Setter:
// the same shape with one value parameter, or nullptr for a read-only property.
template <class T, class G, class S, bool kStatic>
struct PropertyAccess {
    using Raw = typename FnTraits<G>::Ret;
    using Type = std::decay_t<Raw>;
    static constexpr bool kWritable = !std::is_same_v<S, std::nullptr_t>;
    G getter;
    S setter;
    decltype(auto) Read(Object* self) const {
        if constexpr (kStatic)
            return getter();
        else
            return InvokeOn(getter, static_cast<T*>(self));
    }
    void Write(Object* self, Type v) const {
        if constexpr (kWritable) {
            if constexpr (kStatic)
                setter(std::move(v));
            else
                InvokeOn(setter, static_cast<T*>(self), std::move(v));
        }
    }
};

class Registry {
public:
    // The process-wide registry: C++ types are process-wide, so their registrations are too.
    static Registry& Global();

    template <class T, class Base = void, class Backend = NoBackend>
    ClassBuilder<T, Backend> Class(std::string path);

    template <class E>
    void Enum(std::string path, std::initializer_list<std::pair<std::string, E>> values) {
        auto e = std::make_unique<EnumInfo>();
        e->path = std::move(path);
        e->name = LastSegment(e->path);
        e->type = typeid(E);
        for (auto& [n, v] : values) e->values.emplace_back(n, static_cast<std::int64_t>(v));
        enums_.push_back(std::move(e));
        ++generation_;
    }

    const TypeInfo* Find(std::type_index t) const {
        auto it = byType_.find(t);
        return it == byType_.end() ? nullptr : it->second;
    }
    // By class name or by published path.
    const TypeInfo* FindByName(std::string_view name) const;
    template <class T>
    bool Has() const {
        return Find(typeid(T)) != nullptr;
    }

    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
    const std::vector<std::unique_ptr<EnumInfo>>& enums() const { return enums_; }
    // Grows with every registration, so that a script environment notices what it has not published.
    std::uint64_t generation() const { return generation_; }

    static std::string LastSegment(const std::string& path) {
        auto dot = path.rfind('.');
        return dot == std::string::npos ? path : path.substr(dot + 1);
    }

private:
    template <class, class>
    friend class ClassBuilder;
    TypeInfo* Add(std::unique_ptr<TypeInfo> t);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::vector<std::unique_ptr<EnumInfo>> enums_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::uint64_t generation_ = 0;
};

// The registration of T in the global registry, cached after the first successful lookup.
template <class T>
const TypeInfo* TypeOf() {
    static const TypeInfo* cached = nullptr;
    if (!cached) cached = Registry::Global().Find(typeid(T));
    return cached;
}

template <class T, class Backend>
class ClassBuilder {
public:
    ClassBuilder(Registry& r, TypeInfo* t) : registry_(r), type_(t) {}

    TypeInfo& info() const { return *type_; }

    // An instance method; more calls with the same name add overloads, tried in registration order.
    template <class F, class... D>
    ClassBuilder& Method(const std::string& name, F f, DefaultArgs<D...> defaults = {}) {
        RequireObject();
        AddOverload<F, DefaultArgs<D...>, true>(MethodEntry(name, false), std::move(f), std::move(defaults));
        return *this;
    }

    // A static method (function pointer or function object), or a static variable (object pointer).
    template <class P, class... D>
    ClassBuilder& Static(const std::string& name, P p, DefaultArgs<D...> defaults = {}) {
        if constexpr (std::is_pointer_v<P> && !std::is_function_v<std::remove_pointer_t<P>>) {
            using V = std::remove_pointer_t<P>;
            AddValue(name, true, Hint::None, StaticVarAccess<V>{p});
        } else {
            AddOverload<P, DefaultArgs<D...>, false>(MethodEntry(name, true), std::move(p),
                                                     std::move(defaults));
        }
        return *this;
    }
    template <class V>
    ClassBuilder& Static(const std::string& name, V* p, Hint hint) {
        AddValue(name, true, hint, StaticVarAccess<V>{p});
        return *this;
    }

    template <class M>
    ClassBuilder& Field(const std::string& name, M T::*ptr, Hint hint = Hint::None) {
        RequireObject();
        AddValue(name, false, hint, FieldAccess<T, M>{ptr});
        return *this;
    }

    template <class G, class S = std::nullptr_t>
    ClassBuilder& Property(const std::string& name, G getter, S setter = nullptr, Hint hint = Hint::None) {
        RequireObject();
        AddValue(name, false, hint, PropertyAccess<T, G, S, false>{getter, setter});
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    ClassBuilder& StaticProperty(const std::string& name, G getter, S setter = nullptr,
                                 Hint hint = Hint::None) {
        AddValue(name, true, hint, PropertyAccess<T, G, S, true>{getter, setter});
        return *this;
    }

    // A constructor from a factory returning T* (owned elsewhere, e.g. by a scene) or
    // std::unique_ptr<T> (owned by the script value that receives it).
    template <class F, class... D>
    ClassBuilder& Constructor(F factory, DefaultArgs<D...> defaults = {}) {
        RequireObject();
        using Stored = Callee<F, DefaultArgs<D...>>;
        Overload o;
        Arity<typename FnTraits<F>::Args, sizeof...(D)>(o);
        o.fn = std::make_shared<const Stored>(Stored{std::move(factory), std::move(defaults)});
        o.call = Backend::template Construct<T, Stored>();
        type_->constructors.push_back(std::move(o));
        return *this;
    }
    // `new T(args...)`, owned by the script value.
    template <class... A>
    ClassBuilder& Constructor() {
        return Constructor([](A... a) { return std::make_unique<T>(std::move(a)...); });
    }

private:
    void RequireObject() const {
        static_assert(
            std::is_base_of_v<Object, T>,
            "instances reach scripts through weak handles: the class must derive from engine::Object");
    }

    Member& MethodEntry(const std::string& name, bool isStatic) {
        for (auto& m : type_->members)
            if (m->name == name && m->kind == MemberKind::Method && m->isStatic == isStatic) return *m;
        auto m = std::make_unique<Member>();
        m->name = name;
        m->kind = MemberKind::Method;
        m->isStatic = isStatic;
        m->owner = type_;
        return Insert(std::move(m));
    }

    Member& Insert(std::unique_ptr<Member> m) {
        Member& ref = *m;
        type_->byName_[ref.name] = &ref;
        type_->members.push_back(std::move(m));
        return ref;
    }

    template <class Args, std::size_t kDefaults>
    static void Arity(Overload& o) {
        constexpr auto arity = ArityOf<Args, kDefaults>();
        o.minArgs = arity.first;
        o.maxArgs = arity.second;
    }

    template <class F, class D, bool kSelf>
    void AddOverload(Member& m, F f, D defaults) {
        using Stored = Callee<F, D>;
        using Args = typename ScriptArgs<F, kSelf>::Type;
        Overload o;
        Arity<Args, std::tuple_size_v<decltype(defaults.values)>>(o);
        o.fn = std::make_shared<const Stored>(Stored{std::move(f), std::move(defaults)});
        o.call = Backend::template Call<T, Stored, kSelf>();
        if constexpr (requires { Backend::template Entry<T, Stored, kSelf>(); })
            o.entry = Backend::template Entry<T, Stored, kSelf>();
        m.overloads.push_back(std::move(o));
    }

    template <class Acc>
    void AddValue(const std::string& name, bool isStatic, Hint hint, Acc acc) {
        using V = typename Acc::Type;
        auto m = std::make_unique<Member>();
        m->name = name;
        m->kind = MemberKind::Value;
        m->isStatic = isStatic;
        m->readOnly = !Acc::kWritable;
        m->hint = hint;
        m->owner = type_;
        auto shared = std::make_shared<const Acc>(acc);
        m->access = shared;
        m->get = Backend::template Get<Acc>();
        m->set = Acc::kWritable ? Backend::template Set<Acc>() : nullptr;
        if constexpr (ValueOf<V>::kSupported) {
            m->getValue = [shared](Object* self) { return ValueOf<V>::To(shared->Read(self)); };
            if constexpr (Acc::kWritable) {
                m->setValue = [shared](Object* self, const Value& v) {
                    V out{};
                    if (!ValueOf<V>::From(v, out)) return false;
                    shared->Write(self, std::move(out));
                    return true;
                };
            }
        }
        Insert(std::move(m));
    }

    Registry& registry_;
    TypeInfo* type_;
};

template <class T, class Base, class Backend>
ClassBuilder<T, Backend> Registry::Class(std::string path) {
    auto t = std::make_unique<TypeInfo>();
    t->path = std::move(path);
    t->name = LastSegment(t->path);
    t->type = typeid(T);
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
        t->base = Find(typeid(Base));
        if (!t->base) throw std::logic_error("register the base class before " + t->path);
    }
    if constexpr (std::is_base_of_v<Object, T>) {
        t->isObject = true;
        t->isComponent = std::is_base_of_v<Component, T>;
        t->cast = [](Object* o) -> Object* { return dynamic_cast<T*>(o) ? o : nullptr; };
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            t->make = [] { return std::unique_ptr<Object>(std::make_unique<T>()); };
    }
    return ClassBuilder<T, Backend>(*this, Add(std::move(t)));
}

}  // namespace engine::reflect
