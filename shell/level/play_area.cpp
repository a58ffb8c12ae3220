/*
 * Tests a point against a list of volumes, stopping at the first that holds it; an empty list
 * gives false.
 */
#include "shell/level/play_area.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

bool InPlayArea(const std::vector<engine::Ref<engine::Collider>>& volumes, const engine::Vector3& position) {
    for (const auto& ref : volumes) {
        const engine::Collider* c = ref.Get();
        if (!c) continue;
        if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c)) {
            if (box->bounds().Contains(position)) return true;
        } else if (const auto* ball = dynamic_cast<const engine::SphereCollider*>(c)) {
            const engine::Transform* t = ball->transform();
            // Strictly less, so a point on the surface is outside: radius 2 at scale 3 reaches
            // just short of 6.
            if (glm::distance(position, t->position()) < ball->radius() * t->localScale().x) return true;
        }
    }
    return false;
}
