// The start scene as the app builds it for now: a boot object that runs three start-up tasks side by
// side with a loading bar, and the frame meter. The game's own boot replaces the demo tasks.
#pragma once

namespace engine {
class Engine;
}

struct StartSceneReport {
    bool tasksComplete = false;
    float loadingBar = 0;
    int taskCompletions = 0;
};

void BuildStartScene(engine::Engine& e, StartSceneReport* report);
