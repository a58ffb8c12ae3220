#include "app/app_core.h"

#include "shell/boot/launcher.h"

AppCore::AppCore() {
    engine_.AddSubsystem(&http_);
    engine_.AddSubsystem(&hostMessages_);
}

AppCore::~AppCore() {
    Shutdown();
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
