// What the scripts reach of the shell: the boot registry and its services, the device bridges, the
// audio player, the canned-response store and the request queue, the input manager, level play, the
// model preview and screen-fitting components, and the diagnostics. Each module's binding lives beside
// it (shell/<module>/bind/); this joins them.
#pragma once

// Registers them (and the engine types they hand out) once; later calls do nothing.
void RegisterShellBindings();
