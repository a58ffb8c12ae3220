// What scripts and scene files see of level play: LevelObj with LevelObj.LevelObjState, LevelGen and
// MainCityClick.
#pragma once

// Registers them (and the physics types they hand out) once; later calls do nothing.
void RegisterShellLevel();
