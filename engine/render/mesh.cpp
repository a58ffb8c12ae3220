/*
 * Keeps a mesh's vertex streams and triangle lists in step with each other on the CPU. Positions
 * come first, because the other per-vertex streams and the indices are checked against their
 * count. Changes to streams or triangles raise the version; recalculating bounds alone does not.
 */
#include "engine/render/mesh.h"

#include <stdexcept>
#include <string>

#include "engine/render/gl_objects.h"

namespace engine {

Mesh::Mesh() : Mesh("Mesh") {}
Mesh::Mesh(std::string name) : Object(std::move(name)), submeshes_(1), gpu_(std::make_unique<Gpu>()) {}

Mesh::~Mesh() {
    auto& g = *gpu_;
    // GL names are deleted only if their generation is nonzero and still the live one; otherwise
    // no GL call is made here.
    if (g.generation != 0 && g.generation == gfx::LiveGeneration()) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        if (g.skinVbo) glDeleteBuffers(1, &g.skinVbo);
    }
}

void Mesh::SetVertices(std::vector<glm::vec3> v) {
    const std::size_t n = v.size();
    vertices_ = std::move(v);
    // A stream of the wrong length would be read past its end by the upload.
    if (normals_.size() != n) normals_.clear();
    if (uv_.size() != n) uv_.clear();
    if (colors_.size() != n) colors_.clear();
    if (boneWeights_.size() != n) boneWeights_.clear();
    // One index out of range empties its whole submesh: going from 8 to 4 vertices, a list that
    // uses index 5 is cleared, while one using only 0 to 3 stays. The submesh itself remains, so
    // later submesh numbers do not shift.
    for (auto& tri : submeshes_)
        for (auto i : tri)
            if (i >= n) {
                tri.clear();
                break;
            }
    RecalculateBounds();
    Changed();
}

namespace {
template <class T>
void CheckStream(const std::vector<T>& s, std::size_t vertices, const char* what) {
    // An empty stream passes, which is how a caller removes one.
    if (!s.empty() && s.size() != vertices)
        throw std::invalid_argument(std::string(what) + ": " + std::to_string(s.size()) + " entries for " +
                                    std::to_string(vertices) + " vertices");
}
}  // namespace

void Mesh::SetNormals(std::vector<glm::vec3> n) {
    CheckStream(n, vertices_.size(), "normals");
    normals_ = std::move(n);
    Changed();
}
void Mesh::SetUV(std::vector<glm::vec2> uv) {
    CheckStream(uv, vertices_.size(), "uv");
    uv_ = std::move(uv);
    Changed();
}
void Mesh::SetColors(std::vector<Color> c) {
    CheckStream(c, vertices_.size(), "colors");
    colors_ = std::move(c);
    Changed();
}
void Mesh::SetBoneWeights(std::vector<BoneWeight> w) {
    CheckStream(w, vertices_.size(), "boneWeights");
    boneWeights_ = std::move(w);
    Changed();
}

void Mesh::SetSubMeshCount(int count) {
    if (count < 1) throw std::invalid_argument("a mesh has at least one submesh");
    // Growing adds empty triangle lists at the end; shrinking drops the last ones.
    submeshes_.resize(static_cast<std::size_t>(count));
    Changed();
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(int submesh) const {
    return submeshes_.at(static_cast<std::size_t>(submesh));
}

void Mesh::SetTriangles(std::vector<std::uint32_t> indices, int submesh) {
    if (submesh < 0 || submesh >= subMeshCount())
        throw std::out_of_range("no submesh " + std::to_string(submesh));
    if (indices.size() % 3 != 0) throw std::invalid_argument("triangle index count must be a multiple of 3");
    // Vertices must be set before triangles. The checks all come before the move, so a throw
    // leaves the old list in place.
    for (auto i : indices)
        if (i >= vertices_.size())
            throw std::out_of_range("triangle index " + std::to_string(i) + " past " +
                                    std::to_string(vertices_.size()) + " vertices");
    submeshes_[static_cast<std::size_t>(submesh)] = std::move(indices);
    Changed();
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> n(vertices_.size(), glm::vec3(0));
    for (auto& tri : submeshes_)
        for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
            const auto a = tri[i], b = tri[i + 1], c = tri[i + 2];
            // Clockwise front faces: (b - a) x (c - a) points out of the front side.
            const glm::vec3 f = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // The cross product is added unnormalised, and its length is twice the triangle's
            // area, so larger triangles pull a shared vertex's normal more. For (0,0,0), (0,1,0),
            // (1,0,0) it is (0,0,-1): length 1 for an area of 0.5.
            n[a] += f;
            n[b] += f;
            n[c] += f;
        }
    // A vertex in no triangle, or whose faces cancel out, has a zero sum that cannot be
    // normalised, so it gets an upward normal.
    for (auto& v : n) v = glm::length(v) > 0 ? glm::normalize(v) : glm::vec3(0, 1, 0);
    normals_ = std::move(n);
    Changed();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starting from a real vertex keeps the origin out of the box: x values 5 to 7 give 5..7, not
    // 0..7.
    glm::vec3 lo = vertices_[0], hi = vertices_[0];
    for (auto& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
}

}  // namespace engine
