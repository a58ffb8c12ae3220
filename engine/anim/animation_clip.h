// AnimationClip: keyframed curves that move the nodes of a hierarchy, each named by its path from the
// animated root ("Hips/Spine", "" for the root itself). Clips come from glTF animations and from clip files
// of our own (clip_file.h); an Animator plays them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Transform;

enum class ClipProperty { Position, Rotation, EulerAngles, Scale };
enum class Interpolation { Linear, Step };

// One animated value of one node: times in seconds, ascending; a value per time (a vector in x, y, z, a
// rotation as a quaternion x, y, z, w, Euler angles in degrees).
struct ClipCurve {
    std::string path;
    ClipProperty property = ClipProperty::Position;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;
    std::vector<Vector4> values;

    // The value at `time`: held at the first key before it and at the last after it. Linear rotations
    // take the shorter arc between keys; Euler angles are interpolated as angles (so 0 to 360 turns round).
    Vector4 Sample(float time) const;
};

class AnimationClip final : public Object {
public:
    AnimationClip() = default;
    explicit AnimationClip(std::string name) : Object(std::move(name)) {}

    float length = 0;  // seconds; the last key's time unless given
    std::vector<ClipCurve> curves;

    // Throws std::invalid_argument naming the curve when its times do not ascend, are not finite, or
    // do not match its values, or when a key lies past `length`.
    void Validate() const;
};

// Writes a sampled curve value into a transform's local position, rotation or scale.
void ApplyCurveValue(Transform& t, ClipProperty property, const Vector4& value);

// The sampled value for `property` blended between two samples (`w` of the way to `b`).
Vector4 BlendCurveValue(ClipProperty property, const Vector4& a, const Vector4& b, float w);

}  // namespace engine
