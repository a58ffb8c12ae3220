// InterfaceRef<I>: a weak handle to an engine object held through an interface that the object
// implements but that is no engine::Object itself (the device bridge's contract, say), which
// engine::Ref cannot name. Like Ref it reads as null once the object has been destroyed.
#pragma once

#include <cstddef>
#include <stdexcept>

#include "engine/core/object.h"

template <class I>
class InterfaceRef {
public:
    InterfaceRef() = default;
    InterfaceRef(std::nullptr_t) {}
    // Throws std::invalid_argument when `p` is not an engine object: it would have no lifetime for the
    // handle to follow, and a raw pointer kept across frames is what the handle is there to avoid.
    InterfaceRef(I* p) : object_(AsObject(p)), interface_(p) {}

    // The object through its interface, or null once it has been destroyed.
    I* Get() const { return object_ ? interface_ : nullptr; }
    I* operator->() const { return Get(); }
    I& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // The same object as an engine object (what scripts are handed), or null.
    engine::Object* object() const { return object_.Get(); }

private:
    static engine::Object* AsObject(I* p) {
        if (!p) return nullptr;
        auto* o = dynamic_cast<engine::Object*>(p);
        if (!o) throw std::invalid_argument("InterfaceRef: the object is not an engine object");
        return o;
    }

    engine::Ref<engine::Object> object_;
    I* interface_ = nullptr;
};
