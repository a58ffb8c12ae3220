// Object: everything a script or a scene can hold (scene objects, components, assets), and Ref<T>,
// the weak handle through which engine objects and scripts refer to each other. A Ref to an object
// that has been destroyed reads as null; nothing keeps a raw pointer to an engine object across a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

// An asset is held by shared_ptr (the catalog's, a member's); the share it can give of itself lets a
// script hand an asset it was given as a plain object back to a member that holds one.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    explicit Object(std::string name);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the process, never reused.
    std::uint64_t InstanceId() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Set by Destroy(); the object is removed at the end of the frame and receives no more moments.
    bool IsMarkedForDestroy() const { return marked_; }

    // The shared cell that Ref<T> reads; it is cleared when the object dies.
    const std::shared_ptr<Object*>& LifeCell() const { return cell_; }

protected:
    friend class Engine;
    void MarkForDestroy() { marked_ = true; }

private:
    std::uint64_t id_;
    std::string name_;
    std::shared_ptr<Object*> cell_;
    bool marked_ = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : cell_(p ? p->LifeCell() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : cell_(other.Cell()) {}

    // The object, or null once it has been destroyed.
    T* Get() const { return cell_ && *cell_ ? static_cast<T*>(*cell_) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Alive() const { return Get() != nullptr; }
    void Reset() { cell_.reset(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

    const std::shared_ptr<Object*>& Cell() const { return cell_; }

private:
    std::shared_ptr<Object*> cell_;
};

// A Ref to a subtype, or an empty one when the object is not a T (or is gone).
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

}  // namespace engine
