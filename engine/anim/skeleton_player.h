// SkeletonPlayer: one posed, playing instance of a 2D skeleton, held by the component that draws it
// (UISkeleton on a canvas, WorldSkeleton in the scene). The animation system advances it once a frame
// while its component is active and enabled.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/skeleton_state.h"
#include "engine/core/behaviour.h"
#include "engine/render/device.h"

namespace engine {

class SkeletonPlayer {
public:
    explicit SkeletonPlayer(Behaviour& owner);
    ~SkeletonPlayer();
    SkeletonPlayer(const SkeletonPlayer&) = delete;
    SkeletonPlayer& operator=(const SkeletonPlayer&) = delete;

    const std::shared_ptr<SkeletonData>& data() const { return data_; }
    // A new pose and animation state for `data` (null: none), in the setup pose.
    void SetData(std::shared_ptr<SkeletonData> data);
    // Null without a skeleton.
    AnimationState* state() { return state_.get(); }
    const SkeletonPose* pose() const { return pose_.get(); }

    // Played on track 0 at the first step, unless something was set on it before.
    std::string startAnimation;
    bool startLoop = true;

    Behaviour* owner() const { return &owner_; }
    // Counts the poses made (and skeletons set): drawing caches compare it.
    std::uint64_t poseSerial() const { return serial_; }
    bool Playing() const;
    // Advances the tracks, then poses the skeleton.
    void Advance(float dt);

    // Each visible slot in drawing order: fn(corners, uv, color) with its corners in skeleton units
    // (bottom-left, bottom-right, top-right, top-left), the attachment's texture coordinates (u0, v0, u1, v1)
    // and the slot's colour. A template, so that drawing every frame makes no function object.
    template <class Fn>
    void ForEachQuad(Fn&& fn) const {
        if (!pose_) return;
        Vector2 corners[4];
        for (std::size_t s = 0; s < data_->slots.size(); ++s) {
            if (!pose_->Corners(s, corners)) continue;
            const SkeletonSlot& slot = data_->slots[s];
            fn(static_cast<const Vector2*>(corners),
               slot.attachments[static_cast<std::size_t>(pose_->attachments[s])].uv, slot.color);
        }
    }

    // Appends two triangles per visible slot, each corner at place(corner in skeleton units), in the slot's
    // colour times `tint`.
    template <class Place>
    void AppendQuads(std::vector<gfx::UIVertex>& vertices, std::vector<std::uint32_t>& indices,
                     const Color& tint, Place&& place) const {
        ForEachQuad([&](const Vector2* c, const Vector4& uv, const Color& color) {
            const auto base = static_cast<std::uint32_t>(vertices.size());
            const Vector2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
            for (int i = 0; i < 4; ++i) vertices.push_back({place(c[i]), uvs[i], color * tint});
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
        });
    }

private:
    Behaviour& owner_;
    std::shared_ptr<SkeletonData> data_;
    // Shared so that a completion listener replacing the skeleton (or destroying the component) does not
    // pull the state from under its own update.
    std::shared_ptr<SkeletonPose> pose_;
    std::shared_ptr<AnimationState> state_;
    bool started_ = false;
    std::uint64_t serial_ = 0;
};

}  // namespace engine
