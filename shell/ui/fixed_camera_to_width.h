// FixedCameraToWidth: on a camera, widens or narrows the vertical field of view once at start so
// that the design width always fills the screen width, then lets the anchored objects follow.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

class D3Anchors;

class FixedCameraToWidth : public engine::Behaviour {
public:
    float bgWidth = 750;
    float bgHeight = 1800;
    std::vector<engine::Ref<::D3Anchors>> D3Anchors;

    void Start() override;

    // The field of view that shows `bgWidth` across a screen of `width` x `height` pixels when
    // `fov1` showed `bgHeight` from top to bottom (degrees, 32-bit float arithmetic).
    static float FitFieldOfView(float fov1, float bgWidth, float bgHeight, int width, int height);
};
