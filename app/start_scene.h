// The start scene: the boot object with its canned-response store and audio player, the user
// interface root with the five layers, the loading bar and the server-error line, the simulated
// host's advert and profile panels, the title panel the game scripts show, the log console and the
// frame meter.
#pragma once

#include <string>

namespace engine {
class Engine;
}
class Launcher;

struct StartSceneOptions {
    // Canned texts of the store: the simulated host's device listing and the user's access key.
    std::string listDevicesInfo;
    std::string accessKey;
};

// Builds the scene and returns its boot component, whose settings the app fills before the first frame.
Launcher* BuildStartScene(engine::Engine& e, const StartSceneOptions& options);
