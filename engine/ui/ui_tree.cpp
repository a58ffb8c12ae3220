/*
 * Keeps one process-wide record of the live canvases and derives from it the root canvases with
 * their graphics in drawing order. Sync compares the watched values with those last seen and moves
 * the generations; RefreshRoots calls it first, rebuilds the lists if the structure generation
 * moved, then sorts the roots. Sync follows the raw canvas pointers in the record, so a canvas has
 * to go through RemoveCanvas before it is freed.
 */
#include "engine/ui/ui_tree.h"

#include <algorithm>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/hierarchy.h"

namespace engine::ui_detail {
namespace {

// A live canvas with the scaling settings its layout was last computed for.
struct Watched {
    Canvas* canvas;
    Vector2 referenceResolution;
    ScreenMatchMode mode;
    float match;
};

struct Tree {
    std::vector<Watched> canvases;
    int screenWidth = -1, screenHeight = -1;
    std::uint64_t hierarchySeen = 0, scaleSeen = 0;
    std::uint64_t listsAt = 0;  // structure generation the lists were built for
    std::vector<std::unique_ptr<CanvasLists>> lists;
    std::vector<const CanvasLists*> roots;
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

bool NestedInCanvas(const Canvas& c) {
    for (const Transform* t = c.transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return true;
    return false;
}

void Rebuild(Tree& tree) {
    std::size_t n = 0;
    for (const Watched& w : tree.canvases) {
        Canvas* c = w.canvas;
        if (!c->isActiveAndEnabled() || NestedInCanvas(*c)) continue;
        // Slots are reused to keep the capacity of their vectors. Slots from n on may hold old
        // pointers, but roots does not reach them.
        if (n == tree.lists.size()) tree.lists.push_back(std::make_unique<CanvasLists>());
        CanvasLists& l = *tree.lists[n++];
        l.canvas = c;
        l.attachOrder = n;
        l.graphics.clear();
        l.targets.clear();
        ForEachGraphic(*c, [&](Graphic& g) {
            l.graphics.push_back(&g);
            // The flag is read while the lists are built, so changing it on a graphic shows in
            // targets only after the structure generation moves.
            if (g.raycastTarget()) l.targets.push_back(&g);
        });
    }
    tree.roots.clear();
    for (std::size_t i = 0; i < n; ++i) tree.roots.push_back(tree.lists[i].get());
    tree.listsAt = Generations::structure;
}

}  // namespace

void Sync() {
    Tree& tree = TheTree();
    const int w = Screen::Width(), h = Screen::Height();
    if (w != tree.screenWidth || h != tree.screenHeight) {
        tree.screenWidth = w;
        tree.screenHeight = h;
        LayoutChanged();
    }
    if (Transform::hierarchyVersion() != tree.hierarchySeen) {
        tree.hierarchySeen = Transform::hierarchyVersion();
        StructureChanged();
    }
    if (Transform::scaleVersion() != tree.scaleSeen) {
        tree.scaleSeen = Transform::scaleVersion();
        LayoutChanged();
    }
    // Scaling settings are plain fields, so they are compared rather than reported.
    for (Watched& c : tree.canvases) {
        const Canvas& canvas = *c.canvas;
        if (canvas.referenceResolution != c.referenceResolution || canvas.screenMatchMode != c.mode ||
            !(canvas.matchWidthOrHeight == c.match)) {
            // Remembering the new settings makes one change move the layout generation once rather
            // than on every call.
            c.referenceResolution = canvas.referenceResolution;
            c.mode = canvas.screenMatchMode;
            c.match = canvas.matchWidthOrHeight;
            LayoutChanged();
        }
    }
}

const std::vector<const CanvasLists*>& RefreshRoots() {
    Sync();
    Tree& tree = TheTree();
    // Compared after Sync, which may itself move the structure generation. listsAt starts at 0 and
    // the generation at 1, so the first call builds the lists.
    if (tree.listsAt != Generations::structure) Rebuild(tree);
    // Sorting orders are plain fields too, so the order is checked on every call. An insertion sort:
    // a handful of canvases, in order almost always, and no scratch buffer.
    auto before = [](const CanvasLists* a, const CanvasLists* b) {
        const int sa = a->canvas->sortingOrder, sb = b->canvas->sortingOrder;
        // Attach order settles equal sorting orders whatever order the last call left behind: A,
        // attached before B, raised from 0 to 5 and set back to 0, returns ahead of a B at 0.
        return sa != sb ? sa < sb : a->attachOrder < b->attachOrder;
    };
    auto& r = tree.roots;
    for (std::size_t i = 1; i < r.size(); ++i) {
        const CanvasLists* c = r[i];
        std::size_t j = i;
        for (; j > 0 && before(c, r[j - 1]); --j) r[j] = r[j - 1];
        r[j] = c;
    }
    return r;
}

void AddCanvas(Canvas* canvas) {
    TheTree().canvases.push_back(
        {canvas, canvas->referenceResolution, canvas->screenMatchMode, canvas->matchWidthOrHeight});
    StructureChanged();
}

void RemoveCanvas(Canvas* canvas) {
    std::erase_if(TheTree().canvases, [canvas](const Watched& w) { return w.canvas == canvas; });
    // Makes the next RefreshRoots rebuild, so that the roots it returns no longer lead to this
    // canvas.
    StructureChanged();
}

}  // namespace engine::ui_detail
