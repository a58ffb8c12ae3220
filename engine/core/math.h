// The engine's math vocabulary: vectors, rotations, matrices, rays and axis-aligned boxes, on glm.
// Kept in core so that modules such as physics can speak it without linking the renderer.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

constexpr float Deg2Rad = 0.0174532924f;  // pi / 180 as a 32-bit float
constexpr float Rad2Deg = 57.29578f;      // 180 / pi as a 32-bit float

// A half-line: where picking and physics queries start and which way they go.
struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};  // unit length

    Ray() = default;
    Ray(const glm::vec3& o, const glm::vec3& d) : origin(o), direction(glm::normalize(d)) {}
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box given by centre and extents (half the size), as renderers, meshes and colliders report it.
struct Bounds {
    glm::vec3 center{0};
    glm::vec3 extents{0};

    Bounds() = default;
    // `size` is the full edge length on each axis.
    Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(size * 0.5f) {}

    glm::vec3 size() const { return extents * 2.0f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    void SetMinMax(const glm::vec3& lo, const glm::vec3& hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    void Encapsulate(const glm::vec3& p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
    void Encapsulate(const Bounds& b) { SetMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
    bool Contains(const glm::vec3& p) const {
        return glm::all(glm::greaterThanEqual(p, min())) && glm::all(glm::lessThanEqual(p, max()));
    }
    // The world-aligned box around this box after transforming it by `m`.
    Bounds Transformed(const glm::mat4& m) const {
        const glm::vec3 c = glm::vec3(m * glm::vec4(center, 1));
        const glm::mat3 a = glm::mat3(m);
        glm::vec3 e(0);
        for (int i = 0; i < 3; ++i) e += glm::abs(a[i]) * extents[i];
        Bounds b;
        b.center = c;
        b.extents = e;
        return b;
    }
};

}  // namespace engine
