// GameUtils' random direction for the scripts: a uniformly random unit vector in the plane, drawn from
// the engine's random source so that a seeded run repeats.
#pragma once

#include "engine/core/math.h"

namespace GameUtils {

// A point drawn uniformly inside the unit disc, scaled to length 1. Throws std::logic_error without an
// engine.
engine::Vector2 RandomDir();
// `point` scaled to length 1, or the zero vector when it is too short (0.00001 or less) to have a
// direction.
engine::Vector2 DirectionOf(engine::Vector2 point);

}  // namespace GameUtils
