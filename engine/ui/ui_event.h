// UIEvent: a list of no-argument listeners, such as a button's click. Listeners added or removed
// while it fires take effect from the next firing; an exception from one is logged and the others
// still run.
#pragma once

#include <functional>
#include <vector>

namespace engine {

class UIEvent {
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
