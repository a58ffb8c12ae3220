// What the scripts reach of the shell at the takeover: the boot registry and its services, the
// device bridge, the audio player, the canned-response store and the logging facade.
#pragma once

// Registers them (and the engine types they hand out) once; later calls do nothing.
void RegisterShellBindings();
