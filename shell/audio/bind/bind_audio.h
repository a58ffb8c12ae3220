// The audio player as scripts see it.
#pragma once

// Registers it (and the engine types it builds on) once; later calls do nothing.
void RegisterShellAudio();
