/*
 * Scales a random point from the engine to unit length; callers must expect a zero vector when the
 * point lies almost at the centre.
 */
#include "shell/ui/game_utils_random.h"

#include <stdexcept>

#include "engine/core/engine.h"

engine::Vector2 GameUtils::DirectionOf(engine::Vector2 point) {
    const float length = glm::length(point);
    return length > 0.00001f ? point / length : engine::Vector2(0);
}

engine::Vector2 GameUtils::RandomDir() {
    engine::Engine* e = engine::Engine::Current();
    if (!e) throw std::logic_error("GameUtils.RandomDir: no engine runs");
    return DirectionOf(e->random().InsideUnitCircle());
}
