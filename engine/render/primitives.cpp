/*
 * Builds the stock meshes in code: each shape function fills a fresh Builder with vertices and
 * triangles, then hands its arrays to a new Mesh. Grid samples a surface function over u and v for
 * the curved shapes and the plane, Disc adds flat caps, and the cube and quad place their corners
 * directly. Triangles all pass through Tri, which reads the positions and normals of its vertices
 * to settle the winding, so those must be added first.
 */
#include <cmath>
#include <numbers>

#include "engine/render/mesh.h"

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// pos, nrm and uv grow together, so one index names a vertex in all three. Build moves the arrays
// out, so a builder makes one mesh.
struct Builder {
    std::vector<glm::vec3> pos, nrm;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> idx;

    std::uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 t) {
        pos.push_back(p);
        nrm.push_back(n);
        uv.push_back(t);
        return static_cast<std::uint32_t>(pos.size() - 1);
    }
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // Generators list corners in whichever order is natural; the winding is fixed here so that
    // every triangle faces the way its normals point (clockwise seen from the front).
    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const glm::vec3 f = glm::cross(pos[b] - pos[a], pos[c] - pos[a]);
        // Example: a disc's first triangle has a cross product pointing down, so the cap with ny =
        // 1 gets b and c swapped and the one with ny = -1 keeps them.
        if (glm::dot(f, nrm[a] + nrm[b] + nrm[c]) < 0) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    }
    std::shared_ptr<Mesh> Build(const char* name) {
        auto m = std::make_shared<Mesh>(name);
        m->SetVertices(std::move(pos));
        m->SetNormals(std::move(nrm));
        m->SetUV(std::move(uv));
        m->SetTriangles(std::move(idx));
        return m;
    }
};

// A grid of (cols + 1) x (rows + 1) vertices from `at(u, v)` with u, v in [0, 1].
template <class At>
void Grid(Builder& b, int cols, int rows, At at) {
    const auto base = static_cast<std::uint32_t>(b.pos.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            // Both counts must be at least 1, as they divide here. On a closed shape the last
            // column repeats the first column's positions with its own vertices, so u can run on
            // to 1 instead of jumping back to 0.
            const float u = float(c) / float(cols), v = float(r) / float(rows);
            auto [p, n] = at(u, v);
            b.Add(p, n, {u, v});
        }
    const auto stride = static_cast<std::uint32_t>(cols + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // With cols = 24 the stride is 25, so row 1, column 2 starts at base + 27 and its quad
            // uses 27, 28, 53 and 52 from base.
            const std::uint32_t i = base + std::uint32_t(r) * stride + std::uint32_t(c);
            // Degenerate corners at the poles give zero-area triangles; skip them.
            const glm::vec3 a = b.pos[i], bb = b.pos[i + 1], cc = b.pos[i + stride + 1],
                            d = b.pos[i + stride];
            // A tolerance rather than a test against zero: the cosine of a float quarter turn is
            // about -4e-8, so a sphere's pole vertices nearly coincide but do not match exactly.
            if (glm::length(glm::cross(bb - a, cc - a)) > 1e-9f) b.Tri(i, i + 1, i + stride + 1);
            if (glm::length(glm::cross(cc - a, d - a)) > 1e-9f) b.Tri(i, i + stride + 1, i + stride);
        }
}

glm::vec3 Ring(float u, float radius, float y) {
    const float a = u * 2 * kPi;
    return {std::cos(a) * radius, y, std::sin(a) * radius};
}

// A cap has its own rim vertices, with the normal (0, ny, 0), so the edge where it meets the side
// stays sharp in lighting.
void Disc(Builder& b, float y, float radius, float ny, int segments) {
    const glm::vec3 n(0, ny, 0);
    const auto centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(b.pos.size());
    for (int s = 0; s <= segments; ++s) {
        const glm::vec3 p = Ring(float(s) / float(segments), radius, y);
        b.Add(p, n, {p.x / (2 * radius) + 0.5f, p.z / (2 * radius) + 0.5f});
    }
    for (int s = 0; s < segments; ++s) b.Tri(centre, first + std::uint32_t(s), first + std::uint32_t(s) + 1);
}

constexpr int kSegments = 24;

std::shared_ptr<Mesh> Cube() {
    Builder b;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float s : {1.0f, -1.0f}) {
            // Cycling the axes makes t x bt point along the positive axis, so Tri flips just the
            // faces with s = -1. Corners are not shared between faces, since each face needs its
            // own normal: 24 vertices in all.
            const glm::vec3 n = axes[a] * s, t = axes[(a + 1) % 3], bt = axes[(a + 2) % 3];
            const glm::vec3 c = n * 0.5f;
            const auto i0 = b.Add(c - t * 0.5f - bt * 0.5f, n, {0, 0});
            const auto i1 = b.Add(c + t * 0.5f - bt * 0.5f, n, {1, 0});
            const auto i2 = b.Add(c + t * 0.5f + bt * 0.5f, n, {1, 1});
            const auto i3 = b.Add(c - t * 0.5f + bt * 0.5f, n, {0, 1});
            b.Quad(i0, i1, i2, i3);
        }
    return b.Build("Cube");
}

std::shared_ptr<Mesh> Sphere() {
    Builder b;
    Grid(b, kSegments, kSegments / 2, [](float u, float v) {
        const float lat = (v - 0.5f) * kPi;
        const glm::vec3 n = Ring(u, std::cos(lat), std::sin(lat));
        return std::pair{n * 0.5f, n};
    });
    return b.Build("Sphere");
}

std::shared_ptr<Mesh> Capsule() {
    // A sphere split at the equator, its halves pushed 0.5 apart with a straight band between.
    Builder b;
    const int half = kSegments / 4;
    Grid(b, kSegments, 2 * half + 1, [&](float u, float v) {
        // Recovers the row from v = row / 13; it rounds because the float product may land just
        // under the whole number.
        const int row = int(std::lround(v * float(2 * half + 1)));
        const bool upper = row > half;
        const int k = upper ? row - 1 : row;  // rows half and half + 1 are the same latitude
        // With half = 6, rows 0 to 6 climb from -90 degrees to 0 and rows 7 to 13 from 0 to 90, so
        // the quads between rows 6 and 7 form the straight band.
        const float lat = (float(k) / float(2 * half) - 0.5f) * kPi;
        const glm::vec3 n = Ring(u, std::cos(lat), std::sin(lat));
        return std::pair{n * 0.5f + glm::vec3(0, upper ? 0.5f : -0.5f, 0), n};
    });
    return b.Build("Capsule");
}

std::shared_ptr<Mesh> Cylinder() {
    Builder b;
    Grid(b, kSegments, 1, [](float u, float v) {
        const glm::vec3 n = Ring(u, 1, 0);
        return std::pair{Ring(u, 0.5f, v * 2 - 1), n};
    });
    Disc(b, 1, 0.5f, 1, kSegments);
    Disc(b, -1, 0.5f, -1, kSegments);
    return b.Build("Cylinder");
}

std::shared_ptr<Mesh> Cone() {
    Builder b;
    // The side's normal leans up by the slope: radius 0.5 over height 1.
    Grid(b, kSegments, 1, [](float u, float v) {
        const glm::vec3 n = glm::normalize(Ring(u, 1, 0.5f));
        // At v = 1 the radius is 0: the tip is 25 vertices at one point, each with its own
        // column's normal.
        return std::pair{Ring(u, 0.5f * (1 - v), v - 0.5f), n};
    });
    Disc(b, -0.5f, 0.5f, -1, kSegments);
    return b.Build("Cone");
}

std::shared_ptr<Mesh> Torus() {
    Builder b;
    const float major = 0.35f, minor = 0.15f;
    Grid(b, kSegments, kSegments / 2, [&](float u, float v) {
        const glm::vec3 dir = Ring(u, 1, 0);
        const float a = v * 2 * kPi;
        const glm::vec3 n = dir * std::cos(a) + glm::vec3(0, std::sin(a), 0);
        return std::pair{dir * major + n * minor, n};
    });
    return b.Build("Torus");
}

std::shared_ptr<Mesh> Plane() {
    Builder b;
    Grid(b, 10, 10, [](float u, float v) {
        return std::pair{glm::vec3(u * 10 - 5, 0, v * 10 - 5), glm::vec3(0, 1, 0)};
    });
    return b.Build("Plane");
}

std::shared_ptr<Mesh> QuadMesh() {
    Builder b;
    const glm::vec3 n(0, 0, -1);
    // C++ leaves the order of these four Add calls open. Each returns the index of its own corner,
    // so the triangles match either way, but do not rely on which corner is vertex 0.
    b.Quad(b.Add({-0.5f, -0.5f, 0}, n, {0, 0}), b.Add({0.5f, -0.5f, 0}, n, {1, 0}),
           b.Add({0.5f, 0.5f, 0}, n, {1, 1}), b.Add({-0.5f, 0.5f, 0}, n, {0, 1}));
    return b.Build("Quad");
}

}  // namespace

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Cube:
            return Cube();
        case PrimitiveType::Sphere:
            return Sphere();
        case PrimitiveType::Capsule:
            return Capsule();
        case PrimitiveType::Cylinder:
            return Cylinder();
        case PrimitiveType::Cone:
            return Cone();
        case PrimitiveType::Torus:
            return Torus();
        case PrimitiveType::Plane:
            return Plane();
        case PrimitiveType::Quad:
            return QuadMesh();
    }
    // A type with no case above gets a cube, not null.
    return Cube();
}

}  // namespace engine
