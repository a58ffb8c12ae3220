#include "engine/anim/ui_skeleton.h"

#include "engine/ui/canvas.h"

namespace engine {

void UISkeleton::Populate(UIMesh& mesh) {
    const RectTransform* rt = rectTransform();
    if (!rt || !player_.data()) return;
    const UIRect r = rt->screenRect();
    const Vector2 origin(r.x + rt->pivot.x * r.width, r.y + rt->pivot.y * r.height);
    const Canvas* canvas = rt->canvas();
    const float pixels = scale * (canvas ? canvas->scaleFactor() : 1.0f);
    player_.AppendQuads(mesh.vertices, mesh.indices, drawColor(),
                        [&](const Vector2& p) { return Vector3(origin + p * pixels, 0); });
}

std::shared_ptr<Texture> UISkeleton::mainTexture() const {
    return player_.data() ? player_.data()->texture() : nullptr;
}

}  // namespace engine
