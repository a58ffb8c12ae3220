// The two device bridges as scripts see them.
#pragma once

// Registers them (and the engine types they build on) once; later calls do nothing.
void RegisterShellDevices();
