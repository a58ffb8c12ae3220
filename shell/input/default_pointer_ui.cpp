/*
 * Supplies a null PointerUi, which InputManager takes as no user interface.
 */
#include "shell/input/default_pointer_ui.h"

std::shared_ptr<PointerUi> DefaultPointerUi() {
    return nullptr;
}
