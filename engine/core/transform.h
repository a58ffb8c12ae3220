// Transform: position, rotation and scale of a GameObject and its place in the hierarchy. The
// hierarchy owns its objects: a transform owns its children's GameObjects.
// Coordinates are left-handed: x right, y up, z forward. Euler angles are in degrees and apply
// z, then x, then y (as the rotation Euler(x, y, z) = Ry * Rx * Rz).
//
// World values (matrix, position, rotation, scale) are cached per transform and recomputed on the
// first read after this transform or one of its ancestors changed, so reading them every frame for
// hundreds of objects costs no parent walks.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

Quaternion Euler(const Vector3& degrees);
Vector3 EulerAngles(const Quaternion& q);  // each in [0, 360)

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Euler(e)); }

    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return EulerAngles(rotation()); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Euler(e)); }
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }

    Matrix4x4 localMatrix() const;
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const;

    void Translate(const Vector3& d) { SetLocalPosition(localPosition_ + d); }
    void Rotate(const Vector3& eulerDegrees);  // in local space
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0, 1, 0));

    Transform* parent() const { return parent_; }
    // Moves this object under `newParent` (null: to the root of its scene). With worldPositionStays
    // the world position, rotation and scale are kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // Direct child by name; a path "a/b" descends.
    Transform* Find(std::string_view name) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    Transform* root();
    bool IsChildOf(const Transform* other) const;

    // The GameObjects under this transform, owned here.
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

    // Change counters over all transforms: one moves with every change of a parent or of sibling
    // order, the other with every change of a local scale. What is derived from the hierarchy and
    // cached (the user interface's layout and drawing order) compares them instead of walking it.
    static std::uint64_t hierarchyVersion() { return hierarchyVersion_; }
    static std::uint64_t scaleVersion() { return scaleVersion_; }
    // Moves on (by one, wrapping) whenever this transform's world matrix may have changed since the
    // counter was last read: a local value set to something new, a new parent, or a change of either
    // on an ancestor. A reader that keeps the value it saw (physics syncing its bodies, say) can tell
    // with one comparison whether the object moved since it last looked. Reading it brings the cached
    // world values up to date, which is what lets a change stop walking down at a subtree that has not
    // been looked at since its last change.
    std::uint32_t changeCount() const;

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;

    // This transform's local values or parent changed: its world values and those of everything below
    // it are stale.
    void Invalidate();
    // Recomputes the cached world values (and those of stale ancestors) when they are stale.
    void UpdateWorld() const;

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;

    static inline std::uint64_t hierarchyVersion_ = 0;
    static inline std::uint64_t scaleVersion_ = 0;
    // The cache. A stale transform's descendants are all stale too (a world value is only computed
    // after the parent's), and its counter has not been read since it last moved on.
    mutable Matrix4x4 world_{1.0f};
    mutable Matrix4x4 worldInverse_{1.0f};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable Vector3 worldScale_{1, 1, 1};
    mutable bool worldStale_ = true;
    mutable bool inverseStale_ = true;
    std::uint32_t changeCount_ = 0;
};

}  // namespace engine
