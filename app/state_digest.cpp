/*
 * Writes the run's state as one text and hashes it. Text walks the loaded scenes, then the
 * persistent one, through the recursive Describe, and appends the script state and the registered
 * parts in that fixed order. Digest hashes exactly that text, so any change to wording, spacing or
 * order changes every digest.
 */
#include "app/state_digest.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/crypto/crypto.h"
#include "shell/script/lua_script_mgr.h"

namespace state_digest {
namespace {

// Created on first use, so a part can be added even during static initialisation. The map iterates
// by id, which is the order of adding; runs to be compared must add their parts in the same order.
std::map<int, std::pair<std::string, std::function<std::string()>>>& Parts() {
    static std::map<int, std::pair<std::string, std::function<std::string()>>> parts;
    return parts;
}

int g_nextPart = 1;

// %.9g gives a float back to its last bit.
std::string Floats(std::initializer_list<float> values) {
    std::string out;
    char number[32];
    for (float v : values) {
        // For example, 0.1f becomes 0.100000001 and 1.0f becomes 1.
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(v));
        if (!out.empty()) out += ' ';
        out += number;
    }
    return out;
}

// Writes the object before its children, passing its path down: BaseCanvas under UI becomes
// UI/BaseCanvas. Inactive objects are included, marked off.
void Describe(const engine::GameObject& go, const std::string& parent, std::string& out) {
    const std::string path = parent.empty() ? go.Name() : parent + "/" + go.Name();
    const engine::Transform& t = *go.transform();
    const engine::Vector3 p = t.localPosition();
    const engine::Quaternion q = t.localRotation();
    const engine::Vector3 s = t.localScale();
    out += path + (go.activeSelf() ? " on" : " off") + " layer " + std::to_string(go.layer()) + " p " +
           Floats({p.x, p.y, p.z}) + " r " + Floats({q.x, q.y, q.z, q.w}) + " s " + Floats({s.x, s.y, s.z}) +
           "\n";
    for (int i = 0; i < t.childCount(); ++i) Describe(*t.GetChild(i)->gameObject(), path, out);
}

}  // namespace

int AddPart(std::string name, std::function<std::string()> part) {
    // Ids only count up, so removing a part never frees its id for another.
    const int id = g_nextPart++;
    Parts().emplace(id, std::make_pair(std::move(name), std::move(part)));
    return id;
}

void RemovePart(int id) {
    Parts().erase(id);
}

std::string Text(engine::Engine& e) {
    std::string out = "[scene]\n";
    std::vector<engine::Scene*> scenes = e.loadedScenes();
    scenes.push_back(e.persistentScene());
    for (const engine::Scene* scene : scenes) {
        out += "scene " + scene->name() + "\n";
        for (const engine::GameObject* go : scene->GetRootGameObjects()) Describe(*go, "", out);
    }
    out += "[scripts]\n";
    if (LuaScriptMgr* scripts = LuaScriptMgr::Instance) {
        try {
            out += scripts->ScriptStateText() + "\n";
        } catch (const std::exception& ex) {
            out += std::string("unreadable: ") + ex.what() + "\n";
        }
    }
    for (const auto& [id, part] : Parts()) {
        out += "[" + part.first + "]\n";
        try {
            out += part.second() + "\n";
        } catch (const std::exception& ex) {
            out += std::string("unreadable: ") + ex.what() + "\n";
        }
    }
    return out;
}

std::string Digest(engine::Engine& e) {
    const std::string text = Text(e);
    const engine::crypto::Sha256Digest d = engine::crypto::Sha256(engine::crypto::AsBytes(text));
    return engine::crypto::HexEncode(d);
}

}  // namespace state_digest
