// UISkeleton: a 2D skeleton drawn on a canvas, as user-interface quads batched with the other graphics.
// The skeleton's origin sits at the pivot of this element's rectangle; one skeleton unit is `scale`
// canvas units.
#pragma once

#include <memory>

#include "engine/anim/skeleton_player.h"
#include "engine/ui/graphic.h"

namespace engine {

class UISkeleton final : public Graphic {
public:
    UISkeleton() : player_(*this) {}

    float scale = 1;

    const std::shared_ptr<SkeletonData>& skeleton() const { return player_.data(); }
    void SetSkeleton(std::shared_ptr<SkeletonData> data) { player_.SetData(std::move(data)); }
    // Null without a skeleton.
    AnimationState* state() { return player_.state(); }
    SkeletonPlayer& player() { return player_; }

    void Populate(UIMesh& mesh) override;
    std::shared_ptr<Texture> mainTexture() const override;

protected:
    bool InputsChanged() override;

private:
    struct Inputs {
        CommonInputs common;
        std::uint64_t pose = 0;
        float scale = 0, pixels = 0;
        const Texture* texture = nullptr;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    float PixelsPerUnit() const;

    SkeletonPlayer player_;
    Inputs last_;
};

}  // namespace engine
