// GameUtils is a namespace in C++, spread over the modules that add helpers to it (shell/net/game_utils.h,
// shell/ui/game_utils_*.h); scripts see one class table "GameUtils" of static members. Each module's
// binding adds its members through GameUtilsClass(), so that none registers the table twice.
#pragma once

#include "engine/lua/bind.h"

// Stands for the GameUtils table in the type registry; it has no instances.
struct GameUtilsTable {};

// The builder of the GameUtils table, registered on the first call. Members must be added before the
// first script uses the table: the registry refuses later additions.
engine::lua::ClassBuilder<GameUtilsTable> GameUtilsClass();
