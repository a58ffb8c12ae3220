// Image: a user-interface image; "filled" images show only `fillAmount` (0..1) of themselves.
#pragma once

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Image : public Component {
public:
    enum class Type { Simple, Filled };

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = std::clamp(f, 0.0f, 1.0f); }

    Type type = Type::Simple;
    Vector4 color{1, 1, 1, 1};

private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine
