// What a registration records about one type: its members (methods with their overloads, values,
// operators), constructors, and for each callable its parameters, result, optional arguments and doc
// line. Filled by the builders (builder.h), read by the binding layer, the scene loader and the tools.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/reflect/type_ref.h"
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

// How a value should be presented where its C++ type is ambiguous (a colour is a 4-vector).
enum class Hint { None, Color };

struct Param {
    const TypeRef* type = nullptr;
    std::string name;         // empty until the registration names it
    std::string defaultText;  // an optional parameter's default as script text; empty when required
};

struct Overload {
    int minArgs = 0;
    int maxArgs = 0;                 // kVariadic: open
    std::shared_ptr<const void> fn;  // the callable and its defaults, typed by the backend thunk
    OverloadThunk call = nullptr;
    NativeEntry entry = nullptr;  // set by backends that have one
    std::vector<Param> params;
    const TypeRef* result = nullptr;
    std::string doc;
};

// Value: a field or property (or a constant of a value type). Operator: an operator of a value type,
// named by its symbol ("+", "==", "tostring"); documentation only.
enum class MemberKind { Method, Value, Operator };

struct Member {
    std::string name;
    MemberKind kind = MemberKind::Method;
    bool isStatic = false;
    bool readOnly = false;
    bool isProperty = false;  // values: reached through a getter (and setter), not a plain field
    Hint hint = Hint::None;
    const TypeInfo* owner = nullptr;
    std::vector<Overload> overloads;     // methods and operators
    const TypeRef* type = nullptr;       // values: what the member holds
    std::string doc;                     // values
    std::shared_ptr<const void> access;  // values: the field pointer or getter and setter
    GetThunk get = nullptr;              // values, fast path of the backend
    SetThunk set = nullptr;
    std::function<Value(Object* self)> getValue;  // values, generic path (empty: not representable)
    std::function<bool(Object* self, const Value& v)> setValue;
};

struct TypeInfo {
    std::string name;  // the class name scripts see in messages ("GameObject")
    std::string path;  // where it is published ("engine.GameObject", "AudioPlayer")
    std::string doc;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    int index = 0;          // dense, in order of registration (classes; value types count apart)
    bool isObject = false;  // derives from engine::Object: instances can reach scripts
    bool isComponent = false;
    bool isValueType = false;  // described for documentation; scripts get it from its own code
    // An interface that engine objects implement (no engine object itself): its instances are the objects
    // of the classes that list it in `interfaces`.
    bool isInterface = false;
    // Every member goes into the class's script tables the first time a script touches the class. Any
    // other class has its members resolved by name, from this registration, the first time a script
    // uses each name.
    bool prebuilt = false;
    // No engine object, but default constructible and prebuilt: `Class()` gives a script-owned instance.
    bool plainInstances = false;
    std::vector<const TypeInfo*> interfaces;  // that this class implements
    std::vector<Overload> constructors;
    std::vector<std::unique_ptr<Member>> members;  // own members, in order of registration
    // The object as this type, or null (dynamic test).
    Object* (*cast)(Object*) = nullptr;
    // A new default instance for the scene loader; empty when the type has no default constructor.
    std::function<std::unique_ptr<Object>()> make;

    bool IsA(const TypeInfo* t) const {
        for (const TypeInfo* p = this; p; p = p->base)
            if (p == t) return true;
        return t->isInterface && Implements(t);
    }
    bool Implements(const TypeInfo* iface) const;
    // Own member first, then the bases'.
    const Member* Find(std::string_view member) const;
    // The same among the instance members (then those of the interfaces), or among the static ones.
    const Member* FindInstance(std::string_view member) const;
    const Member* FindStatic(std::string_view member) const;

    // Set once a script environment has built this class's member tables (for itself or a class
    // derived from it): from then on, members registered later would never be seen, so registering
    // one is an error.
    bool published() const { return published_; }
    void MarkPublished() const { published_ = true; }

private:
    template <class>
    friend class BuilderBase;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, const Member*, Hash, std::equal_to<>> byName_, instanceByName_,
        staticByName_;
    mutable bool published_ = false;
};

// A plain record: named fields of a struct, copied whole. `get` and `set` take the record's address.
struct RecordField {
    std::string name;
    const TypeRef* type = nullptr;
    std::string doc;
    std::function<Value(const void* record)> get;
    std::function<bool(void* record, const Value& v)> set;
};

struct RecordInfo {
    std::string name;
    std::string path;
    std::string doc;
    std::type_index type = typeid(void);
    std::vector<RecordField> fields;
    std::function<Value()> make;  // a default record, as its list of field values
    const RecordField* Field(std::string_view n) const {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
};

struct EnumInfo {
    std::string name;
    std::string path;
    std::string doc;
    std::type_index type = typeid(void);
    std::vector<std::pair<std::string, std::int64_t>> values;
    std::vector<std::string> aliases;  // further paths the same table is published under
};

}  // namespace engine::reflect
