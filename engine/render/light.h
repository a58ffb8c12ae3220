// Light: the scene's directional light. Only the first active one lights the scene; it shines
// along its object's forward axis.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/render/color.h"

namespace engine {

enum class LightType { Directional };

class Light final : public Behaviour {
public:
    Light() = default;
    ~Light() override;

    LightType type = LightType::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;

    // The first active and enabled light, or null.
    static Light* Main();

    void OnAttached() override;
};

}  // namespace engine
