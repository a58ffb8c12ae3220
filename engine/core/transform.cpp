/*
 * Keeps local position, rotation and scale as the source and derives cached world values from them
 * on demand. A local setter stores the value and marks the subtree stale; a later read walks up to
 * the nearest fresh ancestor and computes back down. World setters convert into the parent's space
 * and go through the local setters, so they invalidate the same way. Sibling order and reparenting
 * move the owning pointers within or between lists: a parent's children, or the scene's roots for
 * an object without a parent.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {
namespace {

float Wrap360(float deg) {
    // fmod keeps the sign of its input, so -90 becomes 270 here. A tiny negative plus 360 can
    // round to exactly 360, which the last step turns into 0.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

}  // namespace

Quaternion Euler(const Vector3& d) {
    Quaternion qx = glm::angleAxis(d.x * Deg2Rad, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(d.y * Deg2Rad, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(d.z * Deg2Rad, Vector3(0, 0, 1));
    return qy * qx * qz;
}

Vector3 EulerAngles(const Quaternion& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; the rotation is Ry * Rx * Rz.
    float m12 = m[2][1];
    float x, y, z;
    // m12 is -sin(x). Near x = 90 or -90 degrees, y and z turn about the same axis and only their
    // combination is determined, so z is set to 0 and y carries the whole turn.
    if (std::fabs(m12) < 0.99999f) {
        x = std::asin(-m12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        x = m12 < 0 ? 1.5707964f : -1.5707964f;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return Vector3(Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg));
}

Transform::~Transform() = default;

void Transform::SetLocalPosition(const Vector3& p) {
    // An equal value returns early, so rewriting the same position each frame leaves the caches
    // and the change counter alone.
    if (p == localPosition_) return;
    localPosition_ = p;
    Invalidate();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    if (q == localRotation_) return;
    localRotation_ = q;
    Invalidate();
}

void Transform::SetLocalScale(const Vector3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    ++scaleVersion_;
    Invalidate();
}

void Transform::Invalidate() {
    // Already stale: so is everything below, and no counter there has been read since it moved on.
    if (worldStale_) return;
    worldStale_ = true;
    inverseStale_ = true;
    ++changeCount_;
    for (auto& child : children_) child->transform()->Invalidate();
}

void Transform::UpdateWorld() const {
    if (!worldStale_) return;
    const Matrix4x4 local = localMatrix();
    if (parent_) {
        // The parent must be current first, because its cached values are used directly below.
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldStale_ = false;
}

std::uint32_t Transform::changeCount() const {
    // Clearing the stale mark lets the next change count; otherwise Invalidate would return early
    // and the reader would miss it.
    UpdateWorld();
    return changeCount_;
}

Matrix4x4 Transform::localMatrix() const {
    Matrix4x4 t = glm::translate(Matrix4x4(1.0f), localPosition_);
    return t * glm::mat4_cast(localRotation_) * glm::scale(Matrix4x4(1.0f), localScale_);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    UpdateWorld();
    // The inverse has its own flag, so it is computed only when asked for, and once per change.
    if (inverseStale_) {
        worldInverse_ = glm::inverse(world_);
        inverseStale_ = false;
    }
    return worldInverse_;
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(localToWorldMatrix() * Vector4(p, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(worldToLocalMatrix() * Vector4(p, 1.0f));
}

Vector3 Transform::TransformDirection(const Vector3& d) const {
    return rotation() * d;
}

Vector3 Transform::position() const {
    // A root's local values are its world values, so this answers without touching the cache, and
    // a stale mark stays.
    if (!parent_) return localPosition_;
    UpdateWorld();
    return Vector3(world_[3]);
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    UpdateWorld();
    return worldScale_;
}

void Transform::Rotate(const Vector3& e) {
    SetLocalRotation(localRotation_ * Euler(e));
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    Vector3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) throw std::out_of_range("Transform child index out of range");
    return children_[static_cast<std::size_t>(index)]->transform();
}

Transform* Transform::Find(std::string_view name) const {
    auto slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (auto& c : children_) {
        if (c->Name() == head) {
            if (slash == std::string_view::npos) return c->transform();
            // When the rest of the path is not under this child, the search goes on to later
            // siblings of the same name.
            if (Transform* t = c->transform()->Find(name.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

namespace {
// The list whose unique_ptr owns this object; the const_cast makes it editable from here. It
// depends on the current parent, so it must be fetched before parent_ changes.
std::vector<std::unique_ptr<GameObject>>& SiblingList(Transform* t) {
    GameObject* go = t->gameObject();
    if (t->parent()) return const_cast<std::vector<std::unique_ptr<GameObject>>&>(t->parent()->children());
    return const_cast<std::vector<std::unique_ptr<GameObject>>&>(go->scene()->roots());
}
std::size_t IndexIn(const std::vector<std::unique_ptr<GameObject>>& list, const GameObject* go) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == go) return i;
    throw std::logic_error("object is not in its owner's list");
}
}  // namespace

int Transform::GetSiblingIndex() const {
    auto& list = SiblingList(const_cast<Transform*>(this));
    return static_cast<int>(IndexIn(list, gameObject()));
}

void Transform::SetSiblingIndex(int index) {
    auto& list = SiblingList(this);
    std::size_t from = IndexIn(list, gameObject());
    auto owned = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    // Clamped after the removal, so the size is the last place: in a list of three, index 10
    // becomes 2.
    std::size_t to = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(owned));
    ++hierarchyVersion_;
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf counts the object itself, so this also rejects making it its own parent.
    if (newParent && newParent->IsChildOf(this))
        throw std::invalid_argument("SetParent: the new parent is this object or one of its children");
    GameObject* go = gameObject();
    // World values are read while the old parent still applies.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();

    auto& from = SiblingList(this);
    std::size_t i = IndexIn(from, go);
    std::unique_ptr<GameObject> owned = std::move(from[i]);
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));

    parent_ = newParent;
    ++hierarchyVersion_;
    if (newParent) {
        newParent->children_.push_back(std::move(owned));
        go->SetSceneRecursive(newParent->gameObject()->scene());
    } else {
        go->scene()->roots_.push_back(std::move(owned));
    }
    Invalidate();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        if (newParent) {
            // Divides out the parent's scale: world 1 under a parent of 2 gives local 0.5. A zero
            // parent axis cannot be divided out, so the world value is used as it is.
            Vector3 ps = newParent->lossyScale();
            SetLocalScale(Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                  ps.z != 0 ? ws.z / ps.z : ws.z));
        } else {
            SetLocalScale(ws);
        }
        // Counted even when the local scale came out unchanged, since SetLocalScale then returns
        // early.
        ++scaleVersion_;
    }
    go->RefreshActive(newParent ? newParent->gameObject()->activeInHierarchy() : true);
}

}  // namespace engine
