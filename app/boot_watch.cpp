#include "app/boot_watch.h"

#include "engine/catalog/catalog.h"
#include "engine/core/game_object.h"
#include "shell/boot/launcher.h"
#include "shell/net/net_logic.h"
#include "shell/script/script.h"

BootWatch::BootWatch(Launcher& launcher, const engine::catalog::AssetCatalog* catalog, BootTimeline& timeline)
    : launcher_(launcher),
      catalog_(catalog),
      timeline_(timeline),
      firstFrame_(Clock::now()),
      lastFrameEnd_(firstFrame_) {}

bool BootWatch::AfterFrame() {
    if (takeover_) return false;
    const auto now = Clock::now();
    // The boot sends both requests and starts the script download in its Start, in the first frame;
    // the request queue sends the message request once the configuration has been answered.
    if (!config_ && !launcher_.ConfigData.empty()) {
        config_ = now;
        timeline_.Add("configuration request", firstFrame_, now);
    }
    if (config_ && !messages_ && !launcher_.UserLocalData.empty()) {
        messages_ = now;
        timeline_.Add("message request", *config_, now);
    }
    if (!catalogRead_ && catalog_ && catalog_->locator()) {
        catalogRead_ = true;
        timeline_.Add("catalog read", firstFrame_, now);
    }
    if (!scriptsLoaded_) {
        // The three start-up tasks: the two requests and the script source, which is the one left.
        int complete = 0;
        for (const auto& task : launcher_.parallelTask().tasks) complete += task->isComplete ? 1 : 0;
        if (complete > (config_ ? 1 : 0) + (messages_ ? 1 : 0)) {
            scriptsLoaded_ = true;
            timeline_.Add("scripts download", firstFrame_, now);
        }
    }
    const bool tookOver = launcher_.gameObject()->GetComponent<Script>() != nullptr;
    if (tookOver) {
        takeover_ = now;
        timeline_.Add("scripts start", lastFrameEnd_, now);
    }
    lastFrameEnd_ = now;
    return tookOver;
}

bool BootWatch::Loading() const {
    if (takeover_) return false;
    const NetLogic* net = Launcher::NetLogic.Get();
    return !(net && net->Held());
}
