// A user interface for tests and benchmarks: rectangles that a ray cast hits, plus the pointer-over
// and selection answers set by hand, so each of the three checks can be driven on its own.
#pragma once

#include <vector>

#include "engine/platform/screen.h"
#include "shell/input/pointer_ui.h"

class ScriptedPointerUi final : public PointerUi {
public:
    struct Target {
        engine::ScreenRect rect;  // hit when x <= p.x < x + width and y <= p.y < y + height
        engine::Ref<engine::GameObject> gameObject;
    };

    bool pointerOver = false;
    bool hasSelection = false;
    std::vector<Target> targets;
    int raycasts = 0;  // ray casts made so far

    bool IsPointerOverGameObject() override { return pointerOver; }
    bool HasCurrentSelection() override { return hasSelection; }
    void RaycastAll(const UiPointerData& data, std::vector<UiRaycastHit>& results) override {
        ++raycasts;
        results.clear();
        const engine::Vector2 p = data.position;
        for (const Target& t : targets)
            if (p.x >= t.rect.x && p.x < t.rect.x + t.rect.width && p.y >= t.rect.y &&
                p.y < t.rect.y + t.rect.height)
                results.push_back({t.gameObject});
    }
};
