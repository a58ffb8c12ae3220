// The names that the script reference gives the callback types: a parameter of type ACTION_STRING reads
// "ACTION_STRING", not the C++ function type behind it.
#pragma once

// Names them in the global type registry (once; later calls change nothing).
void RegisterCallbackTypeNames();
