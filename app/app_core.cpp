/*
 * Joins the HTTP client and the host messages to the engine and lends the client to the sprite
 * downloads; teardown undoes this once the scene is gone.
 */
#include "app/app_core.h"

#include "shell/boot/launcher.h"
#include "shell/ui/sprite_download.h"

AppCore::AppCore() {
    engine_.AddSubsystem(&http_);
    engine_.AddSubsystem(&hostMessages_);
    GameUtils::SetDownloadClient(&http_);
}

AppCore::~AppCore() {
    Shutdown();
    // Clears the shared pointer only while it still names this client, so one set since by another
    // owner stays.
    if (GameUtils::DownloadClient() == &http_) GameUtils::SetDownloadClient(nullptr);
    engine_.RemoveSubsystem(&hostMessages_);
    engine_.RemoveSubsystem(&http_);
}

Launcher& AppCore::BuildBoot(const StartSceneOptions& scene) {
    Launcher* launcher = BuildStartScene(engine_, scene);
    launcher->settings.http = &http_;
    boot_ = launcher;
    return *launcher;
}

Launcher* AppCore::boot() const {
    return boot_.Get();
}

void AppCore::Shutdown() {
    engine_.Shutdown();
}
