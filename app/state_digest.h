// The digest of a run's state, for telling whether a replay ended where its recording ended: a SHA-256
// over a text made of the scene (every object of every loaded scene and of the persistent one, in
// hierarchy order: its path, whether it is active, its layer and its local position, rotation and scale,
// to the float's last bit), the scripts' state (LuaScriptMgr::ScriptStateText, which takes what the
// scripts' gameStateDigest() returns) and every part a module adds. When two digests differ, the texts
// show where.
#pragma once

#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace state_digest {

// A module's own state as text (the level's, say), added to every digest made while it is added.
// Returns an id for RemovePart.
int AddPart(std::string name, std::function<std::string()> part);
void RemovePart(int id);

std::string Text(engine::Engine& e);
// SHA-256 of Text(e), in hex.
std::string Digest(engine::Engine& e);

}  // namespace state_digest
