// D3Anchors: keeps a 3D object at the same height above the bottom edge of the camera's view when
// FixedCameraToWidth changes the field of view.
#pragma once

#include "engine/core/behaviour.h"

namespace engine {
class Transform;
}

class D3Anchors : public engine::Behaviour {
public:
    // `fov1` and `fov2`: the vertical fields of view before and after, in degrees.
    void Anchors(float fov1, float fov2, engine::Transform* camera);
};
