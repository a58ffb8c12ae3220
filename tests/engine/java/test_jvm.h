// The one VM of a JVM test process, started on first use with the built host jar, and the desktop
// test host launched as the current activity.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/java/java.h"

namespace testjvm {

inline const char* kHostClass = "vok.host.DesktopHostActivity";

inline void EnsureVm() {
    engine::java::CreateDesktopJvm(engine::java::JvmOptions(VOK_HOST_JAR));
}

// A file the host answers "listDeviceInfo" with.
inline std::filesystem::path WriteDeviceInfo(const std::string& json,
                                             const std::string& name = "device_info") {
    auto path = std::filesystem::temp_directory_path() /
                ("vok-" + name + "-" +
                 std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + ".json");
    std::ofstream(path, std::ios::binary) << json;
    return path;
}

// Makes a fresh desktop host the current activity.
inline void LaunchHost(const std::filesystem::path& deviceInfo, const std::string& videoResult = "success",
                       int delayMs = 20, const std::string& target = "Launcher") {
    EnsureVm();
    engine::java::CallStaticVoid(kHostClass, "launch", {deviceInfo.string(), target, videoResult, delayMs});
}

// Steps the engine in real time until `done` holds or two seconds have passed.
inline bool PumpUntil(engine::Engine& e, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        e.Step(0.005f);
    }
    return true;
}

}  // namespace testjvm
