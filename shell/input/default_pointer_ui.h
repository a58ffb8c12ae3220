// The user interface that a default-made InputManager asks.
#pragma once

#include <memory>

#include "shell/input/pointer_ui.h"

// The adapter over the UI toolkit's current event system (EventSystemPointerUi).
std::shared_ptr<PointerUi> DefaultPointerUi();
