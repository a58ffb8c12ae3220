// The user interface that a default-made InputManager asks.
#pragma once

#include <memory>

#include "shell/input/pointer_ui.h"

// The adapter over the UI toolkit's current event system; null while the shell is built without one,
// which leaves the pointer off the user interface.
std::shared_ptr<PointerUi> DefaultPointerUi();
