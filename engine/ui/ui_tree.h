// What the user interface's layout, drawing and ray casts are derived from, kept between frames: two
// generations (one for the layout, one for the structure) and, per root canvas, its graphics in
// drawing order and its ray-cast targets. Components call the change functions when something they
// own moves; the screen size, the canvases' scaling settings and transform parents and scales are
// watched instead, and folded into the generations by Sync. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
class Canvas;
class Graphic;
}  // namespace engine

namespace engine::ui_detail {

struct Generations {
    // Moves whenever a rectangle may have moved: cached rectangles of another generation are stale.
    static inline std::uint64_t layout = 1;
    // Moves whenever the set or order of drawn graphics, ray-cast targets or root canvases may have
    // changed (activation, enabling, reparenting, sibling order, components added or destroyed).
    static inline std::uint64_t structure = 1;
};

inline void LayoutChanged() {
    ++Generations::layout;
}
// A change of structure is a change of layout too (a new parent, a canvas coming or going).
inline void StructureChanged() {
    ++Generations::structure;
    ++Generations::layout;
}

// Folds the watched inputs into the generations. Cheap when nothing changed; every public layout
// query calls it, so a rectangle read right after any change is current.
void Sync();

struct CanvasLists {
    Canvas* canvas = nullptr;
    std::vector<Graphic*> graphics;  // drawing order: depth first, parents before children
    std::vector<Graphic*> targets;   // the graphics that ray casts see, in the same order
    std::size_t attachOrder = 0;     // breaks ties of sorting order
};

// Syncs, rebuilds the lists when the structure moved, and returns the root canvases (not nested in
// another canvas, active and enabled) in drawing order. Entries stay valid until the next call.
// Objects marked for destruction stay listed until they are gone: callers skip them.
const std::vector<const CanvasLists*>& RefreshRoots();

// The canvases alive, in the order they were attached.
void AddCanvas(Canvas* canvas);
void RemoveCanvas(Canvas* canvas);

}  // namespace engine::ui_detail
