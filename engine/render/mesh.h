// Mesh: vertex streams and per-submesh triangle lists on the CPU, uploaded to the GPU when first
// drawn after a change. Each submesh is drawn with the material of the same index.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/color.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad, Cone, Torus };

struct BoneWeight {
    std::array<int, 4> bone{0, 0, 0, 0};
    std::array<float, 4> weight{0, 0, 0, 0};
};

class Mesh : public Object {
public:
    Mesh();
    explicit Mesh(std::string name);
    ~Mesh() override;

    // Built-in shapes with unit-ish sizes: cube 1 wide, sphere 1 across, cylinder and capsule 2
    // tall and 1 across, cone 1 tall, plane 10 x 10 facing up, quad 1 x 1 facing -z, torus 1 across.
    static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);

    // Streams. Setting positions invalidates the others if their length no longer matches.
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec2>& uv() const { return uv_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    const std::vector<glm::mat4>& bindposes() const { return bindposes_; }
    void SetVertices(std::vector<glm::vec3> v);
    void SetNormals(std::vector<glm::vec3> n);
    void SetUV(std::vector<glm::vec2> uv);
    void SetColors(std::vector<Color> c);
    void SetBoneWeights(std::vector<BoneWeight> w);
    void SetBindposes(std::vector<glm::mat4> b) { bindposes_ = std::move(b); }

    int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
    void SetSubMeshCount(int count);
    const std::vector<std::uint32_t>& GetTriangles(int submesh) const;
    // Throws std::out_of_range when an index names no vertex or the submesh does not exist,
    // and std::invalid_argument when the count is not a multiple of three.
    void SetTriangles(std::vector<std::uint32_t> indices, int submesh = 0);

    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }

    // Render-module internals.
    struct Gpu;
    Gpu& gpu() const { return *gpu_; }
    std::uint64_t version() const { return version_; }

private:
    void Changed() { ++version_; }

    std::vector<glm::vec3> vertices_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uv_;
    std::vector<Color> colors_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<glm::mat4> bindposes_;
    std::vector<std::vector<std::uint32_t>> submeshes_;
    Bounds bounds_;
    std::uint64_t version_ = 1;
    std::unique_ptr<Gpu> gpu_;
};

}  // namespace engine
