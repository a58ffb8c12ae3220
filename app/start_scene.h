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

// For a reboot of the scripts: destroys every object of every scene but the boot object, builds the
// start scene again without it, and points the boot component's scene fields at the new objects. So
// the scene is as the boot found it, with the boot's services still in place. Call it between two
// moments of the frame (no behaviour running).
void RebuildStartScene(engine::Engine& e, Launcher& boot);
