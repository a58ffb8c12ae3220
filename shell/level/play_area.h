// The play area of a level: the volumes a waiting level object must stay in.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
}

// Whether some volume holds `position`: a box collider when its world-aligned bounds contain it, a
// sphere collider when it lies closer to the sphere's object than the radius times that object's local
// x scale (the collider's centre offset and the other scale axes play no part). Empty entries and other
// kinds of collider hold nothing; enabled or not makes no difference.
bool InPlayArea(const std::vector<engine::Ref<engine::Collider>>& volumes, const engine::Vector3& position);
