/*
 * Measures the rectangle once at start, then converts the screen's safe area from pixels to UI
 * units to set its height and offset.
 */
#include "shell/ui/safe_area.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/ui/rect_transform.h"

void SafeArea::Start() {
    Rootrect = gameObject()->GetComponent<engine::RectTransform>();
    if (!Rootrect) {
        engine::log::Warning("SafeArea on " + gameObject()->Name() +
                             " without a RectTransform: nothing to fit");
        return;
    }
    // Must be read before the size changes: AppSafeArea takes it as the full height.
    uiHeight = Rootrect->rect().height;
    AppSafeArea();
}

void SafeArea::AppSafeArea() {
    engine::RectTransform* rt = Rootrect.Get();
    const int screenHeight = engine::Screen::Height();
    // No screen yet: dividing by its height would write NaN into the layout.
    if (!rt || screenHeight <= 0) return;
    const engine::ScreenRect s = engine::Screen::SafeArea();
    const float h = static_cast<float>(screenHeight);
    const float bottom = s.y;
    const float top = h - s.y - s.height;
    const float u = uiHeight;
    // With u = 2560, h = 2000 and a safe height of 1800 this is 2304 - 2560 = -256.
    rt->SetSizeDelta({rt->sizeDelta().x, u * s.height / h - u});
    // Half the inset difference: 50 below and 150 above give -64 in that example.
    rt->SetAnchoredPosition({0, (bottom - top) * u * 0.5f / h});
}
