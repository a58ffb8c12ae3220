// The presentation helpers as scripts and scene files see them: the model preview and the
// screen-fitting components, with the fields a scene sets on them.
#pragma once

// Registers them (and the engine types their fields name) once; later calls do nothing.
void RegisterShellUi();
