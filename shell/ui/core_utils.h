// Core: engine-object helpers for the scripts: the null test that also sees destroyed objects, a
// destroy that may wait, the network reachability as the scripts number it, and the memory clean-up.
#pragma once

#include <cstdint>

#include "engine/http/http_client.h"

namespace engine {
class Object;
}

class Core {
public:
    // True for null, which is what a handle to a destroyed object gives. An object marked for
    // destruction still exists until the end of its frame, as everywhere in the engine.
    static bool IsNull(const engine::Object* obj);
    // Destroys the object at the end of the frame, or after `delay` seconds of game time (0 or less:
    // this frame). Null objects and objects already on their way are left alone, and so is an object
    // that goes some other way before its time. Delayed destructions wait on a hidden object kept
    // across scene loads ("Core.Destroy").
    static void Destroy(engine::Object* obj, float delay = 0);

    // 0 not reachable, 1 through a local network (Wi-Fi, cable), 2 through the carrier's data network:
    // the code of the engine's current reachability (engine/http).
    static std::int32_t GetNetworkReachability();
    static std::int32_t ReachabilityCode(engine::http::Reachability r);

    // The memory clean-up, in this order: one periodic tick of the script environment (it lets go of
    // the host objects scripts no longer hold), unloading of the loaded assets nothing references any
    // more, and a full collection of the scripts' garbage. Parts without a service (no script host, no
    // catalog) are skipped.
    static void GC();
};
