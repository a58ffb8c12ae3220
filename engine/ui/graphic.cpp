#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"

namespace engine {

void UIMesh::AddQuad(const UIRect& r, const UIRect& uv, const Color& color) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({{r.x, r.y, 0}, {uv.x, uv.y}, color});
    vertices.push_back({{r.xMax(), r.y, 0}, {uv.xMax(), uv.y}, color});
    vertices.push_back({{r.xMax(), r.yMax(), 0}, {uv.xMax(), uv.yMax()}, color});
    vertices.push_back({{r.x, r.yMax(), 0}, {uv.x, uv.yMax()}, color});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

Graphic::~Graphic() = default;

void Graphic::OnAttached() {
    gameObject()->GetOrAddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return gameObject()->GetComponent<RectTransform>();
}

}  // namespace engine
