// The pointer the level's picking reads: the raw source of the boot's input manager.
#pragma once

class _BaseInput;

// The input manager's pointer source, or null when there is no input manager (no boot, or not yet):
// then there is no pointer to pick with.
_BaseInput* LevelPointer();

// Upper bound of a pick ray, in world units from the camera.
inline constexpr float kPickDistance = 40.0f;
