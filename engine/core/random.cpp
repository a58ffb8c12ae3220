/*
 * Turns one generator's output into numbers, points and rotations; the points and rotations draw
 * through the float Range, and so advance the same sequence.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {

float Random::Range(float min, float max) {
    // Written negated so that a NaN bound also returns min.
    if (!(max > min)) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(gen_);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, hence max - 1: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(gen_);
}

Vector3 Random::InsideUnitSphere() {
    // Redrawing points outside the sphere keeps the density even.
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector3 Random::OnUnitSphere() {
    for (;;) {
        Vector3 p = InsideUnitSphere();
        float l = glm::length(p);
        // Lengths near zero are redrawn, since dividing by them would be imprecise.
        if (l > 1e-4f) return p / l;
    }
}

Quaternion Random::RotationUniform() {
    // Uniform over the rotation group (Shoemake's subgroup algorithm).
    float u1 = Value(), u2 = Value() * 6.2831853f, u3 = Value() * 6.2831853f;
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return glm::normalize(Quaternion(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

}  // namespace engine
