// Rigid bodies and colliders as scripts and scene files see them (engine.Rigidbody, engine.Collider,
// engine.BoxCollider, engine.SphereCollider, engine.MeshCollider).
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing.
void RegisterEnginePhysics();
}  // namespace engine::lua
