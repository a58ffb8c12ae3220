// SafeArea: on a rectangle stretched over its parent, shrinks it once at start to the screen's safe
// area vertically (outside notches and system bars) and centres it between the top and bottom insets.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class RectTransform;
}

class SafeArea : public engine::Behaviour {
public:
    void Start() override;

private:
    void AppSafeArea();

    float uiHeight = 2560;
    engine::Ref<engine::RectTransform> Rootrect;
};
