// AddressableExtension: the scripts' way into the asset catalog. Foreground operations (scene loads,
// loads by key or label, instantiations) are counted on the boot component's addressTask; background
// preloads run one key at a time, and only while no foreground operation is running, so a preload never
// delays what the player waits for. A foreground operation is uncounted when it completes, also when its
// caller released the handle before that (the caller's callbacks then do not run).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/catalog/handle.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "shell/script/callbacks.h"

class AddressableExtension {
public:
    AddressableExtension() = default;

    static engine::catalog::AsyncOperationHandle LoadScene(
        const std::string& key, ACTION onCompleted,
        engine::LoadSceneMode loadMode = engine::LoadSceneMode::Single, bool activateOnLoad = true,
        int priority = 100);
    // `callback` runs once per asset the key (address or label) matches, never at completion.
    static engine::catalog::AsyncOperationHandle LoadObject(const std::string& key,
                                                            ACTION_ENGINEOBJECT callback);
    // `callback` gets the new object, or null when the instantiation failed.
    static engine::catalog::AsyncOperationHandle InstantiateObject(
        const std::string& key, engine::Vector3 position, engine::Quaternion rotation,
        ACTION_ENGINEOBJECT callback, engine::Transform* parent = nullptr, bool trackHandle = true);
    static void ReleaseInstanceHandle(const engine::catalog::AsyncOperationHandle& handle);
    static void PreloadObject(const std::string& key);
    // Pre-downloads all remote content; its only outputs are log lines and the cache.
    static void Download();

    // True while a preload load started for the current boot component has not completed. With this
    // marker one key is never preloaded twice at once, and each preload completion pops one key only.
    static bool PreloadRunning();

private:
    static void _PreloadObject();
    // Counts one foreground operation on the current services; the serial of those services (0: none).
    static std::uint64_t Count();
    static void Uncount(std::uint64_t owner);
    static void Counted(const engine::catalog::AsyncOperationHandle& h, std::uint64_t owner,
                        std::function<void(const engine::catalog::AsyncOperationHandle&)> callerPart);
    static inline std::uint64_t preloadFor_ = 0;  // Serial of the services whose preload runs; 0: none
};
