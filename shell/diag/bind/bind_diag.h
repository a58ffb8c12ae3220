// Diagnostics as scripts see them: the logging facade and the frame meter.
#pragma once

// Registers them (and the engine types they build on) once; later calls do nothing.
void RegisterShellDiag();
