#include "shell/boot/launcher.h"

Launcher::Launcher() = default;
Launcher::~Launcher() {
    if (Instance == this) Instance = nullptr;
}

void Launcher::Awake() {
    Instance = this;
}

void Launcher::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}
