// The engine's one random source; seedable so that tests and replays are repeatable.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/transform.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint32_t seed = 5489u) : gen_(seed) {}
    void Seed(std::uint32_t seed) { gen_.seed(seed); }

    // Uniform in [min, max] (min when max < min).
    float Range(float min, float max);
    // Uniform integer in [min, max) (min when max <= min).
    int Range(int min, int max);
    float Value() { return Range(0.0f, 1.0f); }
    Vector3 InsideUnitSphere();
    Vector2 InsideUnitCircle();
    Vector3 OnUnitSphere();
    Quaternion RotationUniform();

private:
    std::mt19937 gen_;
};

}  // namespace engine
