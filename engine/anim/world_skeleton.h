// WorldSkeleton: a 2D skeleton drawn in the scene, as textured quads in this object's x-y plane (facing -z,
// like the built-in quad), blended over what is behind them ("Unlit/Transparent" unless a material is
// set). One skeleton unit is `scale` local units.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/skeleton_player.h"
#include "engine/render/device.h"
#include "engine/render/renderer.h"

namespace engine {

class WorldSkeleton final : public Renderer {
public:
    WorldSkeleton() : player_(*this) {}

    float scale = 0.01f;

    const std::shared_ptr<SkeletonData>& skeleton() const { return player_.data(); }
    void SetSkeleton(std::shared_ptr<SkeletonData> data);
    AnimationState* state() { return player_.state(); }
    SkeletonPlayer& player() { return player_; }

    Bounds bounds() const override;
    void Draw(gfx::Device& device) override;

private:
    void Build();

    SkeletonPlayer player_;
    std::vector<gfx::UIVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::shared_ptr<Material> material_;  // drawn with when no material is set
};

}  // namespace engine
