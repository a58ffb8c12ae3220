// The one rule for every engine service reached through a static Current() (the engine, the asset
// catalog, input, the audio device, the settings store, the render device and system, the UI system):
// one live instance at a time. Making a second while the first lives throws std::logic_error, so no
// service is ever silently shadowed by another; Current() is null before the first is made and after
// it has gone. Services are made and destroyed on the main thread.
//
// A service holds a SingleInstance as its first member: the claim is made before anything else of the
// service exists and given up after everything else is gone, even when its constructor throws.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

template <class T>
class SingleInstance {
public:
    // `what` names the service in the error, as "a render device".
    SingleInstance(T* self, const char* what) {
        if (current_) throw std::logic_error(std::string(what) + " is already live");
        current_ = self;
    }
    ~SingleInstance() { current_ = nullptr; }
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    static T* Current() { return current_; }

private:
    static inline T* current_ = nullptr;
};

}  // namespace engine
