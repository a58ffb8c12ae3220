// The settings store as scripts see it: engine.PlayerPrefs, over the store the app opens in its data folder.
#pragma once

namespace engine::lua {
// Registers it once; later calls do nothing.
void RegisterEnginePrefs();
}  // namespace engine::lua
