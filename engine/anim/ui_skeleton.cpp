/*
 * Appends the posed skeleton's quads to a canvas mesh, placed around the pivot of the element's
 * screen rectangle, and reports when they are out of date. InputsChanged compares a snapshot of
 * the values behind the quads, so a new input to Populate has to join Inputs as well.
 */
#include "engine/anim/ui_skeleton.h"

#include "engine/ui/canvas.h"

namespace engine {

// A scale of 2 on a canvas with factor 1.5 gives 3; without a canvas the factor is 1.
float UISkeleton::PixelsPerUnit() const {
    const RectTransform* rt = rectTransform();
    const Canvas* canvas = rt ? rt->canvas() : nullptr;
    return scale * (canvas ? canvas->scaleFactor() : 1.0f);
}

void UISkeleton::Populate(UIMesh& mesh) {
    const RectTransform* rt = rectTransform();
    if (!rt || !player_.data()) return;
    const UIRect r = rt->screenRect();
    const Vector2 origin(r.x + rt->pivot().x * r.width, r.y + rt->pivot().y * r.height);
    const float pixels = PixelsPerUnit();
    player_.AppendQuads(mesh.vertices, mesh.indices, drawColor(),
                        [&](const Vector2& p) { return Vector3(origin + p * pixels, 0); });
}

bool UISkeleton::InputsChanged() {
    // A playing skeleton moves every frame; one that is held keeps its quads.
    const Inputs now{Common(), player_.poseSerial(), scale, PixelsPerUnit(), mainTexture().get()};
    if (now == last_) return false;
    last_ = now;
    return true;
}

std::shared_ptr<Texture> UISkeleton::mainTexture() const {
    return player_.data() ? player_.data()->texture() : nullptr;
}

}  // namespace engine
