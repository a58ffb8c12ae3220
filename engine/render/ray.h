// A half-line: where picking and physics queries start and which way they go.
#pragma once

#include <glm/glm.hpp>

namespace engine {

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};  // unit length

    Ray() = default;
    Ray(const glm::vec3& o, const glm::vec3& d) : origin(o), direction(glm::normalize(d)) {}
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
