/*
 * Keeps each graphic's triangles between frames and tells the UI tree when the set of graphics may
 * have changed. UpdateGeometry asks the concrete kind, through InputsChanged, whether anything it
 * reads differs, and runs Populate again only then or when no earlier build finished. Attaching,
 * enabling, disabling, destroying and switching ray casts on or off each report a structure
 * change.
 */
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/ui_tree.h"

namespace engine {

void UIMesh::AddQuad(const UIRect& r, const UIRect& uv, const Color& color) {
    // Taken before the vertices are added, so quads can share a mesh: with four vertices already
    // present, this one gets indices 4, 5, 6, 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({{r.x, r.y, 0}, {uv.x, uv.y}, color});
    vertices.push_back({{r.xMax(), r.y, 0}, {uv.xMax(), uv.y}, color});
    vertices.push_back({{r.xMax(), r.yMax(), 0}, {uv.xMax(), uv.yMax()}, color});
    vertices.push_back({{r.x, r.yMax(), 0}, {uv.x, uv.yMax()}, color});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

Graphic::~Graphic() {
    ui_detail::StructureChanged();
}

void Graphic::OnAttached() {
    rect_ = gameObject()->GetOrAddComponent<RectTransform>();
    ui_detail::StructureChanged();
}

void Graphic::OnEnable() {
    ui_detail::StructureChanged();
}

void Graphic::OnDisable() {
    ui_detail::StructureChanged();
}

void Graphic::OnDestroy() {
    ui_detail::StructureChanged();
}

void Graphic::SetRaycastTarget(bool on) {
    if (on == raycastTarget_) return;
    raycastTarget_ = on;
    ui_detail::StructureChanged();
}

RectTransform* Graphic::rectTransform() const {
    if (RectTransform* r = rect_.Get()) return r;
    // Removed and perhaps added again since.
    rect_ = gameObject()->GetComponent<RectTransform>();
    return rect_.Get();
}

UIRect Graphic::CurrentRect() const {
    const RectTransform* rt = rectTransform();
    return rt ? rt->CachedScreenRect() : UIRect{};
}

bool Graphic::UpdateGeometry() {
    // Always compare, so the recorded inputs are the ones the geometry below was built from.
    const bool changed = InputsChanged();
    if (built_ && !changed) return false;
    built_ = false;  // a Populate that throws is tried again next time
    mesh_.Clear();
    Populate(mesh_);
    if (mesh_.vertices.empty()) {
        bounds_ = {};
    } else {
        // Starting at the first vertex instead of zero keeps the screen origin out of the bounds
        // of a mesh that does not reach it.
        float x0 = mesh_.vertices[0].position.x, y0 = mesh_.vertices[0].position.y, x1 = x0, y1 = y0;
        for (const auto& v : mesh_.vertices) {
            x0 = std::min(x0, v.position.x);
            y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x);
            y1 = std::max(y1, v.position.y);
        }
        bounds_ = {x0, y0, x1 - x0, y1 - y0};
    }
    built_ = true;
    return true;
}

}  // namespace engine
