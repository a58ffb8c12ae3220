// The server side of the shell as scripts see it: the canned-response store and the request queue.
#pragma once

// Registers them (and the engine types they build on) once; later calls do nothing.
void RegisterShellNet();
