// UIEvent: a list of no-argument listeners, such as a button's click. Listeners added or removed
// while it fires take effect from the next firing; an exception from one is logged and the others
// still run. It is an Object so that scripts hold it by weak handle: a handle kept after its button is
// gone reads as destroyed instead of reaching freed memory.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class UIEvent final : public Object {
public:
    // Returns an id for RemoveListener. An empty function is ignored (and gets id 0).
    int AddListener(std::function<void()> fn);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    void Invoke();

private:
    struct Entry {
        int id;
        std::function<void()> fn;
    };
    std::vector<Entry> listeners_;
    int next_ = 1;
};

}  // namespace engine
