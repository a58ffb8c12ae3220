// FpsUpdater: the frame meter. Every 60 frames it shows the ceiling of 60 divided by the frame time
// summed over those frames, as "FPS: N".
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class Text;
}

class FpsUpdater : public engine::Behaviour {
public:
    engine::Ref<engine::Text> fpsText;

    void Awake() override;
    void Update() override;

    // The text shown for a window of 60 frames whose frame times summed to `deltaTime`. A window that
    // took no game time at all (time scale 0 throughout) reads "FPS: 0": nothing moved, and a rate
    // cannot be divided out of it.
    static std::string Reading(float deltaTime);

private:
    int count = 0;
    float deltaTime = 0;
};
