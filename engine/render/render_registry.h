// The live cameras, renderers and lights, in the order they were attached. Components enter when
// attached and leave when destroyed; whether they draw is decided each frame from their enabled
// and active state. Main thread only.
#pragma once

#include <algorithm>
#include <vector>

namespace engine {

class Camera;
class Renderer;
class Light;

template <class T>
class LiveList {
public:
    void Add(T* p) { items_.push_back(p); }
    void Remove(T* p) { std::erase(items_, p); }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

LiveList<Camera>& LiveCameras();
LiveList<Renderer>& LiveRenderers();
LiveList<Light>& LiveLights();

}  // namespace engine
