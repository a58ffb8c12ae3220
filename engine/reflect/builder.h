// The builders behind Registry::Class and Registry::ValueType. Every call adds one member (or overload,
// or constructor); the chained Doc and Params calls describe the thing added last:
//
//     r.Class<AudioPlayer, engine::Behaviour>("AudioPlayer")
//         .Method("PlayEffect", &AudioPlayer::PlayEffect, Defaults(false))
//         .Params({"clip", "loop"})
//         .Doc("Plays a sound effect and returns its number.")
//         .Property("BgmVolume", &AudioPlayer::BgmVolume, &AudioPlayer::SetBgmVolume)
//         .Doc("Volume of the background music, 0 to 1.");
//
// Part of registry.h; include that.
#pragma once

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/reflect/default_text.h"
#include "engine/reflect/traits.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/type_ref.h"
#include "engine/reflect/value.h"

namespace engine::reflect {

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

// The factory of Constructor<A...>(): a T made from the arguments. Its own type, so that a backend can
// recognise it and build the object where it likes (next to its script value, say).
template <class T, class... A>
struct New {
    using Type = T;
    std::unique_ptr<T> operator()(A... a) const { return std::make_unique<T>(std::move(a)...); }
};
template <class F>
struct IsNew : std::false_type {};
template <class T, class... A>
struct IsNew<New<T, A...>> : std::true_type {};

// A registered callable with its trailing defaults.
template <class F, class D>
struct Callee {
    F f;
    D defaults;
};

// The checked object as the class a member belongs to: a static cast for engine object classes, a
// cross cast for an interface (the binding has checked that the object implements it).
template <class T>
T* SelfAs(Object* self) {
    if constexpr (std::is_base_of_v<Object, T>)
        return static_cast<T*>(self);
    else
        return dynamic_cast<T*>(self);
}

// --- accessors of value members, shared by every backend
template <class T, class M>
struct FieldAccess {
    using Type = M;
    static constexpr bool kWritable = !std::is_const_v<M>;
    M T::*ptr;
    const M& Read(Object* self) const { return SelfAs<T>(self)->*ptr; }
    void Write(Object* self, M v) const {
        if constexpr (kWritable) SelfAs<T>(self)->*ptr = std::move(v);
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
            return InvokeOn(getter, SelfAs<T>(self));
    }
    void Write(Object* self, Type v) const {
        if constexpr (kWritable) {
            if constexpr (kStatic)
                setter(std::move(v));
            else
                InvokeOn(setter, SelfAs<T>(self), std::move(v));
        }
    }
};

namespace detail {

template <class Tuple, std::size_t... I>
std::vector<Param> ParamsOf(std::index_sequence<I...>) {
    return {Param{&TypeRefOf<std::tuple_element_t<I, Tuple>>(), {}, {}}...};
}
template <class Tuple>
std::vector<Param> ParamsOf() {
    return ParamsOf<Tuple>(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// The defaults' texts onto the last parameters (before a trailing VarArgs, which has none).
template <class Tuple, std::size_t... I>
void DefaultTexts(std::vector<Param>& params, bool variadic, const Tuple& values, std::index_sequence<I...>) {
    const std::size_t end = params.size() - (variadic ? 1 : 0);
    const std::size_t first = end - sizeof...(I);
    ((params[first + I].defaultText = DefaultText(std::get<I>(values))), ...);
}

}  // namespace detail

// What both builders share: the members and overloads they add, and the description of the last one.
template <class Derived>
class BuilderBase {
public:
    explicit BuilderBase(TypeInfo* t) : type_(t) {}

    TypeInfo& info() const { return *type_; }

    // The one-line doc text of what was added last (the class itself when nothing was).
    Derived& Doc(std::string text) {
        if (Overload* o = LastOverload())
            o->doc = std::move(text);
        else if (lastMember_)
            lastMember_->doc = std::move(text);
        else
            type_->doc = std::move(text);
        return Self();
    }

    // The names of the last method's or constructor's parameters, in order; as many as it has.
    Derived& Params(std::initializer_list<std::string> names) {
        Overload* o = LastOverload();
        if (!o) throw std::logic_error(type_->path + ": Params names no method or constructor");
        if (names.size() != o->params.size())
            throw std::logic_error(type_->path + "." + LastName() + ": " + std::to_string(names.size()) +
                                   " parameter names for " + std::to_string(o->params.size()) +
                                   " parameters");
        std::size_t i = 0;
        for (auto& n : names) o->params[i++].name = n;
        return Self();
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    // Registering after the class's member tables were built would go unseen by scripts.
    void RequireOpen(const std::string& member) const {
        if (type_->published())
            throw std::logic_error("cannot register " + type_->path + "." + member + ": " + type_->name +
                                   " is already published to scripts (register every member before the "
                                   "first script uses the class)");
    }

    Member& MemberEntry(const std::string& name, MemberKind kind, bool isStatic) {
        for (auto& m : type_->members)
            if (m->name == name && m->kind == kind && m->isStatic == isStatic) return *m;
        auto m = std::make_unique<Member>();
        m->name = name;
        m->kind = kind;
        m->isStatic = isStatic;
        m->owner = type_;
        return Insert(std::move(m));
    }

    Member& Insert(std::unique_ptr<Member> m) {
        Member& ref = *m;
        if (ref.kind != MemberKind::Operator) {
            type_->byName_[ref.name] = &ref;
            (ref.isStatic ? type_->staticByName_ : type_->instanceByName_)[ref.name] = &ref;
        }
        type_->members.push_back(std::move(m));
        lastMember_ = &ref;
        lastOverload_ = -1;
        lastCtor_ = -1;
        return ref;
    }

    void AddedOverload(Member& m) {
        lastMember_ = &m;
        lastOverload_ = static_cast<int>(m.overloads.size()) - 1;
        lastCtor_ = -1;
    }
    void AddedConstructor() {
        lastMember_ = nullptr;
        lastOverload_ = -1;
        lastCtor_ = static_cast<int>(type_->constructors.size()) - 1;
    }

    Overload* LastOverload() {
        if (lastCtor_ >= 0) return &type_->constructors[static_cast<std::size_t>(lastCtor_)];
        if (lastMember_ && lastOverload_ >= 0)
            return &lastMember_->overloads[static_cast<std::size_t>(lastOverload_)];
        return nullptr;
    }
    std::string LastName() const { return lastMember_ ? lastMember_->name : std::string("constructor"); }

    TypeInfo* type_;
    Member* lastMember_ = nullptr;
    int lastOverload_ = -1;
    int lastCtor_ = -1;
};

template <class T, class Backend = NoBackend>
class ClassBuilder : public BuilderBase<ClassBuilder<T, Backend>> {
    using Base = BuilderBase<ClassBuilder<T, Backend>>;
    using Base::type_;

public:
    explicit ClassBuilder(TypeInfo* t) : Base(t) {}

    // An instance method; more calls with the same name add overloads, tried in registration order.
    template <class F, class... D>
    ClassBuilder& Method(const std::string& name, F f, DefaultArgs<D...> defaults = {}) {
        RequireObject();
        this->RequireOpen(name);
        AddOverload<F, DefaultArgs<D...>, true>(this->MemberEntry(name, MemberKind::Method, false),
                                                std::move(f), std::move(defaults));
        return *this;
    }

    // A static method (function pointer or function object), or a static variable (object pointer).
    template <class P, class... D>
    ClassBuilder& Static(const std::string& name, P p, DefaultArgs<D...> defaults = {}) {
        this->RequireOpen(name);
        if constexpr (std::is_pointer_v<P> && !std::is_function_v<std::remove_pointer_t<P>>) {
            using V = std::remove_pointer_t<P>;
            AddValue(name, true, Hint::None, StaticVarAccess<V>{p}, false);
        } else {
            AddOverload<P, DefaultArgs<D...>, false>(this->MemberEntry(name, MemberKind::Method, true),
                                                     std::move(p), std::move(defaults));
        }
        return *this;
    }
    template <class V>
    ClassBuilder& Static(const std::string& name, V* p, Hint hint) {
        this->RequireOpen(name);
        AddValue(name, true, hint, StaticVarAccess<V>{p}, false);
        return *this;
    }

    template <class M>
    ClassBuilder& Field(const std::string& name, M T::*ptr, Hint hint = Hint::None) {
        RequireObject();
        this->RequireOpen(name);
        AddValue(name, false, hint, FieldAccess<T, M>{ptr}, false);
        return *this;
    }

    template <class G, class S = std::nullptr_t>
    ClassBuilder& Property(const std::string& name, G getter, S setter = nullptr, Hint hint = Hint::None) {
        RequireObject();
        this->RequireOpen(name);
        AddValue(name, false, hint, PropertyAccess<T, G, S, false>{getter, setter}, true);
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    ClassBuilder& StaticProperty(const std::string& name, G getter, S setter = nullptr,
                                 Hint hint = Hint::None) {
        this->RequireOpen(name);
        AddValue(name, true, hint, PropertyAccess<T, G, S, true>{getter, setter}, true);
        return *this;
    }

    // Every member in the class's script tables the first time a script touches it, for the classes
    // scripts use every frame; other classes resolve each member by name on its first use.
    // A class of static members that is prebuilt can still be called to make an instance, which holds
    // nothing a script could reach; other such classes refuse `Class()`.
    ClassBuilder& PrebuiltMembers() {
        type_->prebuilt = true;
        if constexpr (!std::is_base_of_v<Object, T> && !std::is_polymorphic_v<T>)
            type_->plainInstances = std::is_default_constructible_v<T>;
        return *this;
    }

    // T implements the interface I (registered before): its objects are I's instances too, and have
    // I's members besides their own.
    template <class I>
    ClassBuilder& Implements() {
        static_assert(std::is_base_of_v<I, T>, "T must implement I");
        const TypeInfo* i = TypeOf<I>();
        if (!i || !i->isInterface) throw std::logic_error("register the interface before " + type_->path);
        this->RequireOpen("interface " + i->name);
        type_->interfaces.push_back(i);
        return *this;
    }

    // A constructor from a factory returning T* (owned elsewhere, e.g. by a scene) or
    // std::unique_ptr<T> (owned by the script value that receives it).
    template <class F, class... D>
    ClassBuilder& Constructor(F factory, DefaultArgs<D...> defaults = {}) {
        RequireObject();
        this->RequireOpen("constructor");
        using Stored = Callee<F, DefaultArgs<D...>>;
        using Args = typename FnTraits<F>::Args;
        Overload o;
        Describe<Args>(o, defaults);
        o.result = &TypeRefOf<T*>();
        o.fn = std::make_shared<const Stored>(Stored{std::move(factory), std::move(defaults)});
        o.call = Backend::template Construct<T, Stored>();
        if constexpr (requires { Backend::template ConstructEntry<T, Stored>(); })
            o.entry = Backend::template ConstructEntry<T, Stored>();
        type_->constructors.push_back(std::move(o));
        this->AddedConstructor();
        return *this;
    }
    // `new T(args...)`, owned by the script value (a backend may build it in storage of its own).
    template <class... A>
    ClassBuilder& Constructor() {
        return Constructor(New<T, A...>{});
    }

private:
    void RequireObject() const {
        static_assert(
            std::is_base_of_v<Object, T> || std::is_polymorphic_v<T>,
            "instances reach scripts through weak handles: the class must derive from engine::Object "
            "(or be an interface that engine objects implement)");
    }

    // Arity, parameter types and default texts of a callable taking `Args`.
    template <class Args, class D>
    static void Describe(Overload& o, const D& defaults) {
        constexpr std::size_t kDefaults = std::tuple_size_v<decltype(defaults.values)>;
        constexpr auto arity = ArityOf<Args, kDefaults>();
        o.minArgs = arity.first;
        o.maxArgs = arity.second;
        o.params = detail::ParamsOf<Args>();
        detail::DefaultTexts(o.params, LastIsVarArgs<Args>(), defaults.values,
                             std::make_index_sequence<kDefaults>{});
    }

    template <class F, class D, bool kSelf>
    void AddOverload(Member& m, F f, D defaults) {
        using Stored = Callee<F, D>;
        using Args = typename ScriptArgs<F, kSelf>::Type;
        Overload o;
        Describe<Args>(o, defaults);
        o.result = &TypeRefOf<typename FnTraits<F>::Ret>();
        auto stored = std::make_shared<const Stored>(Stored{std::move(f), std::move(defaults)});
        o.call = Backend::template Call<T, Stored, kSelf>();
        if constexpr (requires { Backend::template Entry<T, Stored, kSelf>(*stored); })
            o.entry = Backend::template Entry<T, Stored, kSelf>(*stored);
        o.fn = std::move(stored);
        m.overloads.push_back(std::move(o));
        this->AddedOverload(m);
    }

    template <class Acc>
    void AddValue(const std::string& name, bool isStatic, Hint hint, Acc acc, bool isProperty) {
        using V = typename Acc::Type;
        auto m = std::make_unique<Member>();
        m->name = name;
        m->kind = MemberKind::Value;
        m->isStatic = isStatic;
        m->readOnly = !Acc::kWritable;
        m->isProperty = isProperty;
        m->hint = hint;
        m->owner = type_;
        m->type = &TypeRefOf<V>();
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
        this->Insert(std::move(m));
    }
};

// The description of a value type. Signatures are C++ function types whose `Self` stands for the
// value type itself: Static<float(Self, Self)>("Dot").Params({"a", "b"}).
class ValueTypeBuilder : public BuilderBase<ValueTypeBuilder> {
public:
    explicit ValueTypeBuilder(TypeInfo* t) : BuilderBase(t) {}

    template <class Sig>
    ValueTypeBuilder& Constructor() {
        type_->constructors.push_back(Callable<Sig>());
        AddedConstructor();
        return *this;
    }
    // A component or part that scripts read and assign.
    template <class V>
    ValueTypeBuilder& Field(const std::string& name) {
        return AddValue<V>(name, false, false, false);
    }
    template <class V>
    ValueTypeBuilder& Property(const std::string& name, bool writable = false) {
        return AddValue<V>(name, false, !writable, true);
    }
    // A named value on the type's table; each read gives a fresh copy.
    template <class V = reflect::Self>
    ValueTypeBuilder& Constant(const std::string& name) {
        return AddValue<V>(name, true, true, false);
    }
    template <class Sig>
    ValueTypeBuilder& Method(const std::string& name) {
        return Add<Sig>(name, MemberKind::Method, false);
    }
    template <class Sig>
    ValueTypeBuilder& Static(const std::string& name) {
        return Add<Sig>(name, MemberKind::Method, true);
    }
    // `symbol` is the operator as scripts write it ("+", "-", "*", "/", "==", "unary -", "tostring").
    template <class Sig>
    ValueTypeBuilder& Operator(const std::string& symbol) {
        return Add<Sig>(symbol, MemberKind::Operator, false);
    }
    // The defaults, as script text, of the last callable's trailing parameters, which may be omitted.
    ValueTypeBuilder& Optional(std::initializer_list<std::string> defaults) {
        Overload* o = LastOverload();
        if (!o || defaults.size() > o->params.size())
            throw std::logic_error(type_->path + ": more defaults than parameters");
        std::size_t i = o->params.size() - defaults.size();
        o->minArgs = static_cast<int>(i);
        for (auto& d : defaults) o->params[i++].defaultText = d;
        return *this;
    }

private:
    template <class Sig>
    static Overload Callable() {
        using Args = typename FnTraits<Sig*>::Args;
        Overload o;
        o.params = detail::ParamsOf<Args>();
        o.result = &TypeRefOf<typename FnTraits<Sig*>::Ret>();
        o.minArgs = o.maxArgs = static_cast<int>(o.params.size());
        return o;
    }
    template <class Sig>
    ValueTypeBuilder& Add(const std::string& name, MemberKind kind, bool isStatic) {
        Member& m = MemberEntry(name, kind, isStatic);
        m.overloads.push_back(Callable<Sig>());
        AddedOverload(m);
        return *this;
    }
    template <class V>
    ValueTypeBuilder& AddValue(const std::string& name, bool isStatic, bool readOnly, bool isProperty) {
        auto m = std::make_unique<Member>();
        m->name = name;
        m->kind = MemberKind::Value;
        m->isStatic = isStatic;
        m->readOnly = readOnly;
        m->isProperty = isProperty;
        m->owner = type_;
        m->type = &TypeRefOf<V>();
        Insert(std::move(m));
        return *this;
    }
};

// The description of a plain record: its fields, in the order they cross.
template <class T>
class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo* r) : r_(r) {}

    template <class M>
    RecordBuilder& Field(const std::string& name, M T::*ptr) {
        static_assert(ValueOf<M>::kSupported, "a record field must convert to a registry value");
        RecordField f;
        f.name = name;
        f.type = &TypeRefOf<M>();
        f.get = [ptr](const void* rec) { return ValueOf<M>::To(static_cast<const T*>(rec)->*ptr); };
        f.set = [ptr](void* rec, const Value& v) { return ValueOf<M>::From(v, static_cast<T*>(rec)->*ptr); };
        r_->fields.push_back(std::move(f));
        return *this;
    }
    // The doc line of the last field, or of the record when it has none yet.
    RecordBuilder& Doc(std::string text) {
        (r_->fields.empty() ? r_->doc : r_->fields.back().doc) = std::move(text);
        return *this;
    }

private:
    RecordInfo* r_;
};

}  // namespace engine::reflect
