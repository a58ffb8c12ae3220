// Axis-aligned box given by centre and extents (half the size), as renderers and meshes report it.
#pragma once

#include <glm/glm.hpp>

namespace engine {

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
