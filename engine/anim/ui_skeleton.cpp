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
    const Color tintColor = drawColor();
    player_.ForEachQuad([&](const Vector2* c, const Vector4& uv, const Color& color) {
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        const Vector2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
        for (int i = 0; i < 4; ++i)
            mesh.vertices.push_back({Vector3(origin + c[i] * pixels, 0), uvs[i], color * tintColor});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
    });
}

std::shared_ptr<Texture> UISkeleton::mainTexture() const {
    return player_.data() ? player_.data()->texture() : nullptr;
}

}  // namespace engine
