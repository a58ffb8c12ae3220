#include "engine/ui/image.h"

namespace engine {

void Image::Populate(UIMesh& mesh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    UIRect r = rt->screenRect();
    UIRect uv = sprite ? sprite->uv() : UIRect{0, 0, 1, 1};
    if (type == Type::Filled) {
        const float f = fillAmount_;
        if (f <= 0) return;
        // Cut the quad and its texture coordinates by the same fraction, so the picture is revealed,
        // not squeezed.
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1) {
                r.x += r.width * (1 - f);
                uv.x += uv.width * (1 - f);
            }
            r.width *= f;
            uv.width *= f;
        } else {
            if (fillOrigin == 1) {
                r.y += r.height * (1 - f);
                uv.y += uv.height * (1 - f);
            }
            r.height *= f;
            uv.height *= f;
        }
    }
    if (r.width <= 0 || r.height <= 0) return;
    mesh.AddQuad(r, uv, drawColor());
}

bool Image::InputsChanged() {
    const Texture* tex = sprite ? sprite->texture().get() : nullptr;
    // The sprite's coordinates follow its texture's size, which may change under it.
    Inputs now{Common(), sprite.get(), tex, sprite ? sprite->uv() : UIRect{}, type, fillMethod, fillOrigin,
               fillAmount_};
    if (now == last_) return false;
    last_ = now;
    return true;
}

}  // namespace engine
