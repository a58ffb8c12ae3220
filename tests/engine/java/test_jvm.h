// The one VM of a JVM test process, started on first use with the built host jar, and the desktop
// test host launched as the current activity.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/java/java.h"
#include "tests/support/pump.h"
#include "tests/support/temp_dir.h"

namespace testjvm {

inline const char* kHostClass = "vok.host.DesktopHostActivity";

inline void EnsureVm() {
    engine::java::CreateDesktopJvm(engine::java::JvmOptions(VOK_HOST_JAR));
}

// A file in `dir` that the host answers "listDeviceInfo" with.
inline std::filesystem::path WriteDeviceInfo(const testing_support::TempDir& dir, const std::string& json) {
    auto path = dir / "device_info.json";
    std::ofstream(path, std::ios::binary) << json;
    return path;
}

// Makes a fresh desktop host the current activity.
inline void LaunchHost(const std::filesystem::path& deviceInfo, const std::string& videoResult = "success",
                       int delayMs = 20, const std::string& target = "Launcher") {
    EnsureVm();
    engine::java::CallStaticVoid(kHostClass, "launch", {deviceInfo.string(), target, videoResult, delayMs});
}

// Frames of 5 ms in real time, as the host's own threads run, until `done` holds or two seconds pass.
inline bool RunUntil(engine::Engine& e, const std::function<bool()>& done) {
    return testing_support::PumpUntil(done, std::chrono::seconds(2), [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        e.Step(0.005f);
    });
}

}  // namespace testjvm
