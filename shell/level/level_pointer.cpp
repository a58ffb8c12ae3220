/*
 * Looks the pointer source up afresh on each call and lends it out without ownership.
 */
#include "shell/level/level_pointer.h"

#include "shell/input/input_manager.h"
#include "shell/services/shell_services.h"

_BaseInput* LevelPointer() {
    ShellServices* services = ShellServices::Current();
    InputManager* manager = services ? services->Input() : nullptr;
    return manager ? manager->input.get() : nullptr;
}
