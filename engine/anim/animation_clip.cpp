/*
 * Turns keyframed curves into values and writes them to transforms. Values travel as Vector4, and
 * the curve's property decides how one is blended and applied. Sample trusts its keys to ascend
 * and to have one value each; Validate is what checks that, so it belongs before the first Sample
 * of a new clip.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/transform.h"

namespace engine {
namespace {

// The quaternion constructor takes w first, while the vector keeps it last.
Quaternion Quat(const Vector4& v) {
    return Quaternion(v.w, v.x, v.y, v.z);
}
Vector4 Vec(const Quaternion& q) {
    return Vector4(q.x, q.y, q.z, q.w);
}

}  // namespace

Vector4 BlendCurveValue(ClipProperty property, const Vector4& a, const Vector4& b, float w) {
    // Only rotations go round the arc. Euler angles take the componentwise line below, so half way
    // from 350 to 10 degrees is 180, not 0.
    if (property == ClipProperty::Rotation) return Vec(glm::normalize(glm::slerp(Quat(a), Quat(b), w)));
    return a + (b - a) * w;
}

Vector4 ClipCurve::Sample(float time) const {
    if (times.empty()) return Vector4(0);
    // Written as a negation so that a NaN time also gets the first value.
    if (!(time > times.front())) return values.front();
    // Leaving here for the last key and beyond guarantees that the search below finds a later key,
    // which keeps `next` in range.
    if (time >= times.back()) return values.back();
    // The first key after `time`; the one before it is at least the first key.
    const auto next =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // With keys at 0, 1 and 3 and a time of 1.5, `next` is 2 and `prev` is 1, so w is 0.5 / 2 =
    // 0.25. At exactly 1 the same pair is used with w 0.
    const std::size_t prev = next - 1;
    if (interpolation == Interpolation::Step) return values[prev];
    const float span = times[next] - times[prev];
    const float w = span > 0 ? (time - times[prev]) / span : 1;
    return BlendCurveValue(property, values[prev], values[next], w);
}

void AnimationClip::Validate() const {
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const ClipCurve& curve = curves[c];
        auto fail = [&](const std::string& why) {
            return std::invalid_argument("curve " + std::to_string(c) + " (\"" + curve.path + "\"): " + why);
        };
        if (curve.times.empty()) throw fail("no keys");
        if (curve.times.size() != curve.values.size()) throw fail("not one value per key");
        for (std::size_t k = 0; k < curve.times.size(); ++k) {
            const float t = curve.times[k];
            if (!std::isfinite(t) || t < 0)
                throw fail("key " + std::to_string(k) + " at a time that is not >= 0");
            // Equal times are refused too, so neighbouring keys always span more than zero
            // seconds.
            if (k > 0 && !(t > curve.times[k - 1]))
                throw fail("key " + std::to_string(k) + " is not after the one before it");
            if (t > length) throw fail("key " + std::to_string(k) + " lies past the clip's length");
            const Vector4& v = curve.values[k];
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
                throw fail("key " + std::to_string(k) + " has a value that is not a finite number");
        }
    }
}

void ApplyCurveValue(Transform& t, ClipProperty property, const Vector4& v) {
    switch (property) {
        case ClipProperty::Position:
            t.SetLocalPosition(Vector3(v));
            break;
        case ClipProperty::Rotation:
            t.SetLocalRotation(Quat(v));
            break;
        case ClipProperty::EulerAngles:
            t.SetLocalRotation(Euler(Vector3(v)));
            break;
        case ClipProperty::Scale:
            t.SetLocalScale(Vector3(v));
            break;
    }
}

}  // namespace engine
