#include "shell/diag/fps_updater.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/text.h"
#include "shell/diag/xdebug.h"

void FpsUpdater::Awake() {
    engine::DontDestroyOnLoad(gameObject());
}

std::string FpsUpdater::Reading(float window) {
    if (!(window > 0.0f)) return "FPS: 0";
    float rate = std::ceil(60.0f / window);
    // Printed from the float itself: a window shortened by a tiny time scale gives a rate beyond any
    // integer type (or an infinite one), and a conversion would read as garbage.
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(rate));
    return XDebug::Format("FPS: {0}", {text});
}

void FpsUpdater::Update() {
    ++count;
    deltaTime += engine::Time().deltaTime;
    if (count % 60 != 0) return;
    if (engine::Text* t = fpsText.Get()) t->SetText(Reading(deltaTime));
    count = 0;
    deltaTime = 0;
}
