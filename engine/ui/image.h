// Image: a user-interface image showing a sprite tinted by its colour. A filled image shows only
// `fillAmount` (0..1) of itself, cut along its fill direction: loading bars, timers.
#pragma once

#include <algorithm>
#include <memory>

#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace engine {

class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };

    std::shared_ptr<Sprite> sprite;  // null: plain colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // 0 fills from the left (horizontal) or bottom (vertical), 1 from the right or top.
    int fillOrigin = 0;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN counts as 0 so a bad progress value shows an empty bar, not garbage.
    void SetFillAmount(float f) { fillAmount_ = f > 0.0f ? std::min(f, 1.0f) : 0.0f; }

    void Populate(UIMesh& mesh) override;
    std::shared_ptr<Texture> mainTexture() const override { return sprite ? sprite->texture() : nullptr; }

protected:
    bool InputsChanged() override;

private:
    struct Inputs {
        CommonInputs common;
        const Sprite* sprite = nullptr;
        const Texture* texture = nullptr;
        UIRect uv;
        Type type = Type::Simple;
        FillMethod fillMethod = FillMethod::Horizontal;
        int fillOrigin = 0;
        float fillAmount = 0;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    float fillAmount_ = 1.0f;
    Inputs last_;
};

}  // namespace engine
