// Easing curves: how far along its way a tween is at each fraction of its duration.
#pragma once

#include <cmath>

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine
};

// The eased fraction for `t` in 0..1; 0 gives 0 and 1 gives exactly 1 for every curve. Inline: the tween
// step calls it for every tween of every frame.
inline float Evaluate(Ease ease, float t) {
    constexpr float kHalfPi = 1.57079633f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            const float u = 1 - t;
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
        }
        case Ease::InSine:
            return t >= 1 ? 1 : 1 - std::cos(t * kHalfPi);
        case Ease::OutSine:
            return t >= 1 ? 1 : std::sin(t * kHalfPi);
        case Ease::InOutSine:
            return t >= 1 ? 1 : 0.5f * (1 - std::cos(t * 2 * kHalfPi));
    }
    return t;
}

}  // namespace engine
