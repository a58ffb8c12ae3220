// Registers AddressableExtension for scripts: the scene and object loads the game's scripts start.
#pragma once

void RegisterShellAssets();
