// Leaf shapes: built once per kind of geometry, then resized in place as settings and scale change, so
// that a growing object does not rebuild its body every step.
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "engine/physics/world_impl.h"

namespace engine::physics_detail {
namespace {

// Below this a shape degenerates; a collider scaled to nothing keeps a speck of itself.
constexpr float kMinExtent = 1e-4f;
// Bullet's margin around hulls; the default 0.04 would float small objects visibly above the ground.
constexpr float kHullMargin = 0.01f;
constexpr float kBoxMargin = 0.04f;

Vector3 AtLeast(const Vector3& v, float lo) {
    return glm::max(glm::abs(v), Vector3(lo));
}

std::unique_ptr<btCollisionShape> Hull(std::span<const Vector3> points) {
    if (points.empty()) return nullptr;
    auto hull = std::make_unique<btConvexHullShape>(reinterpret_cast<const btScalar*>(points.data()),
                                                    static_cast<int>(points.size()), sizeof(Vector3));
    hull->setMargin(kHullMargin);
    if (points.size() > 4) {
        hull->optimizeConvexHull();
        // A flat or degenerate cloud can leave the computed hull empty: keep the raw points then.
        if (hull->getNumPoints() == 0) {
            hull = std::make_unique<btConvexHullShape>(reinterpret_cast<const btScalar*>(points.data()),
                                                       static_cast<int>(points.size()), sizeof(Vector3));
            hull->setMargin(kHullMargin);
        }
    }
    return hull;
}

std::unique_ptr<TriangleData> Triangles(std::span<const Vector3> points,
                                        std::span<const std::uint32_t> tris) {
    auto d = std::make_unique<TriangleData>();
    d->vertices.reserve(points.size() * 3);
    for (const Vector3& p : points) d->vertices.insert(d->vertices.end(), {p.x, p.y, p.z});
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        if (tris[i] >= points.size() || tris[i + 1] >= points.size() || tris[i + 2] >= points.size())
            continue;
        d->indices.insert(d->indices.end(), {static_cast<int>(tris[i]), static_cast<int>(tris[i + 1]),
                                             static_cast<int>(tris[i + 2])});
    }
    if (d->indices.empty()) return nullptr;
    d->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(d->indices.size() / 3), d->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(points.size()), d->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    d->unscaled = std::make_unique<btBvhTriangleMeshShape>(d->array.get(), true);
    return d;
}

}  // namespace

void BuildLeaf(ColliderRec& c, const ColliderGeometry& g, bool onBody) {
    c.shape.reset();
    c.triangles.reset();
    c.kind = g.kind;
    switch (g.kind) {
        case ColliderGeometry::Kind::None:
            break;
        case ColliderGeometry::Kind::Box:
            c.shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
            break;
        case ColliderGeometry::Kind::Sphere:
            c.shape = std::make_unique<btSphereShape>(0.5f);
            break;
        case ColliderGeometry::Kind::TriangleMesh:
            if (!onBody) {
                c.triangles = Triangles(g.points, g.triangles);
                if (c.triangles)
                    c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(c.triangles->unscaled.get(),
                                                                             btVector3(1, 1, 1));
                break;
            }
            // A moving body cannot carry a triangle mesh: it collides as the hull of the same points.
            c.kind = ColliderGeometry::Kind::ConvexMesh;
            c.shape = Hull(g.points);
            break;
        case ColliderGeometry::Kind::ConvexMesh:
            c.shape = Hull(g.points);
            break;
    }
    c.scale = Vector3(1);
}

void ScaleLeaf(ColliderRec& c, const ColliderGeometry& g, const Vector3& lossyScale) {
    c.scale = lossyScale;
    if (!c.shape) return;
    const Vector3 s = AtLeast(lossyScale, kMinExtent);
    switch (c.kind) {
        case ColliderGeometry::Kind::None:
            break;
        case ColliderGeometry::Kind::Box: {
            auto* box = static_cast<btBoxShape*>(c.shape.get());
            const Vector3 half = AtLeast(0.5f * g.size * s, kMinExtent);
            const float margin = std::min(kBoxMargin, 0.2f * std::min({half.x, half.y, half.z}));
            box->setMargin(margin);
            box->setImplicitShapeDimensions(ToBt(half - Vector3(margin)));
            break;
        }
        case ColliderGeometry::Kind::Sphere: {
            const float r = std::max(std::fabs(g.radius) * std::max({s.x, s.y, s.z}), kMinExtent);
            static_cast<btSphereShape*>(c.shape.get())->setUnscaledRadius(r);
            break;
        }
        case ColliderGeometry::Kind::ConvexMesh:
        case ColliderGeometry::Kind::TriangleMesh:
            c.shape->setLocalScaling(ToBt(s));
            break;
    }
}

}  // namespace engine::physics_detail
