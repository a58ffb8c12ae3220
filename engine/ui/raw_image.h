// RawImage: a user-interface image showing a whole texture (or a part of it given by uvRect), such
// as a camera's render texture.
#pragma once

#include <memory>

#include "engine/ui/graphic.h"

namespace engine {

class RawImage final : public Graphic {
public:
    std::shared_ptr<Texture> texture;  // null: plain colour
    UIRect uvRect{0, 0, 1, 1};

    void Populate(UIMesh& mesh) override;
    std::shared_ptr<Texture> mainTexture() const override { return texture; }

protected:
    bool InputsChanged() override;

private:
    struct Inputs {
        CommonInputs common;
        const Texture* texture = nullptr;
        UIRect uvRect;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    Inputs last_;
};

}  // namespace engine
