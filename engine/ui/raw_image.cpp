/*
 * Draws one quad over the screen rectangle, rebuilt when the rectangle, drawn colour, texture
 * pointer or uvRect differs from the recorded values.
 */
#include "engine/ui/raw_image.h"

namespace engine {

void RawImage::Populate(UIMesh& mesh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const UIRect r = rt->screenRect();
    if (r.width <= 0 || r.height <= 0) return;
    mesh.AddQuad(r, uvRect, drawColor());
}

bool RawImage::InputsChanged() {
    const Inputs now{Common(), texture.get(), uvRect};
    if (now == last_) return false;
    last_ = now;
    return true;
}

}  // namespace engine
