// The order in which a canvas's graphics draw: depth first through the hierarchy, a parent before
// its children, siblings in sibling order. Ray casts walk the same order and report it reversed.
#pragma once

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine::ui_detail {

template <class Fn>
void ForEachGraphic(const GameObject& go, Fn&& fn) {
    if (!go.activeInHierarchy() || go.IsMarkedForDestroy()) return;
    for (auto& c : go.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled() && !g->IsMarkedForDestroy()) fn(*g);
    for (auto& child : go.transform()->children()) ForEachGraphic(*child, fn);
}

template <class Fn>
void ForEachGraphic(const Canvas& canvas, Fn&& fn) {
    ForEachGraphic(*canvas.gameObject(), fn);
}

}  // namespace engine::ui_detail
