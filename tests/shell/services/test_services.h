// Shell services of a test's own, in place of the boot component: plain fields that the test sets,
// current for as long as the object lives.
#pragma once

#include <stack>
#include <string>

#include "shell/services/shell_services.h"

class TestServices : public ShellServices {
public:
    TestServices() { Publish(); }

    BaseDevices* devices = nullptr;
    NetLogic* requestQueue = nullptr;
    LocalNetData* cannedResponses = nullptr;
    engine::GameObject* simulatedHostLayer = nullptr;
    InputManager* inputManager = nullptr;
    ACTION_STRING devicesEvent;
    int addressTask = 0;
    std::string curKey;
    std::stack<std::string> preloadQueue;

    BaseDevices* DeviceBridge() override { return devices; }
    NetLogic* RequestQueue() override { return requestQueue; }
    LocalNetData* CannedResponses() override { return cannedResponses; }
    engine::GameObject* SimulatedHostLayer() override { return simulatedHostLayer; }
    const ACTION_STRING& HostEventHandler() override { return devicesEvent; }
    AssetLoadState AssetLoads() override { return {addressTask, curKey, preloadQueue}; }
    InputManager* Input() override { return inputManager; }
};
