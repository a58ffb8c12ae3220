// The presentation helpers as scripts see them: the GameUtils tweens, animations, delayed callbacks,
// formatting, colours, model preview and web pictures, and the classes Core, GameObjectExtend,
// WaitExtend and TweeningExten.
#pragma once

// Registers them (and the engine types they take) once; later calls do nothing.
void RegisterShellPresentation();
