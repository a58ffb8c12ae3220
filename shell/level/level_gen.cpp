/*
 * Spawns, shuffles, releases and moves the objects of a level's heap. Gen starts a coroutine that
 * requests one object per physics step; each finished request goes through Spawned, which tags the
 * object with its entry and id before OnGen hears of it. The handles list ties the rest together:
 * GenRun appends to it, DaLuan walks it and ClearnGen releases and empties it. Awake has to come
 * first, since it sets the Instance that GenRun checks before each spawn.
 */
#include "shell/level/level_gen.h"

#include <cstdint>
#include <stdexcept>

#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/property_id.h"
#include "engine/render/shader.h"
#include "shell/level/level_obj.h"

using engine::GameObject;
using engine::Vector3;

namespace {

constexpr const char* kKeyPrefix = "Assets/GameRes/3DObjs/";
constexpr float kGuideSpacing = 1.5f;  // the guide grid: three columns, rows toward negative z
constexpr float kStackStep = 0.05f;    // each later spawn of a normal run starts this much higher

// Throws instead of returning null, so callers can use the result directly. ClearnGen asks for the
// current catalog itself because it also has to work without one.
engine::catalog::AssetCatalog& Catalog() {
    auto* c = engine::catalog::AssetCatalog::Current();
    if (!c) throw std::logic_error("LevelGen needs the asset catalog");
    return *c;
}

// Used for guide spawns and by DisClick. The body has to sit on the object itself; without one
// there the call ends in the exception.
void Unpickable(GameObject& go, int layer) {
    go.SetLayer(layer);
    for (engine::Collider* c : go.GetComponentsInChildren<engine::Collider>()) c->SetEnabled(false);
    auto* rb = go.GetComponent<engine::Rigidbody>();
    if (!rb) throw std::logic_error(go.Name() + ": DisClick needs a Rigidbody on the object");
    rb->SetIsKinematic(true);
}

// What a run does with each object as it arrives: named after its id, given its entry and id, and
// reported. `ignoreLayer` makes a guide run's objects unpickable.
void Spawned(GameObject& go, const std::string& entry, int id, bool isGuide, int ignoreLayer,
             const ACTION_GAMEOBJECT& OnGen) {
    go.SetName(go.Name() + std::to_string(id));
    auto* obj = go.GetComponent<LevelObj>();
    if (!obj) {
        engine::log::Error(entry + "LevelObj is Null");
        return;
    }
    if (isGuide) Unpickable(go, ignoreLayer);
    obj->ObjType = entry;
    obj->ObjId = id;
    InvokeIfSet(OnGen, &go);
}

}  // namespace

LevelGen::LevelGen() {
    uiHits_.reserve(8);
}

void LevelGen::Awake() {
    Instance = this;
    const engine::Layers& layers = engine::Engine::Current()->layers();
    // layerMask is a set of layer bits, while raycastlayer and IgnoreLayer are layer numbers for
    // SetLayer; the two forms are not interchangeable.
    layerMask = static_cast<int>(layers.GetMask({"Default"}));
    raycastlayer = layers.NameToLayer("Default");
    IgnoreLayer = layers.NameToLayer("Ignore Raycast");
    selectShader = engine::Shader::Find("Custom/VokSelect");
    _OutlineWidth = engine::PropertyToID("_OutlineWidth");
    _OutlineColor = engine::PropertyToID("_OutlineColor");
    _LightColor = engine::PropertyToID("_LightColor");
    _MaskColor = engine::PropertyToID("_MaskColor");
    _MaskTex_ST = engine::PropertyToID("_MaskTex");
}

// ---------------------------------------------------------------- generation

void LevelGen::Gen(std::vector<std::string> genData, int ObjId, ACTION_GAMEOBJECT OnGen, bool isGuide,
                   ACTION callback) {
    // The arguments are moved into the coroutine, which outlives this call. Each call starts its
    // own run, and overlapping runs share handles.
    StartCoroutine(GenRun(std::move(genData), ObjId, std::move(OnGen), isGuide, std::move(callback)));
}

engine::Co LevelGen::GenRun(std::vector<std::string> genData, int ObjId, ACTION_GAMEOBJECT OnGen,
                            bool isGuide, ACTION callback) {
    const int n = static_cast<int>(genData.size());
    // Counts down, so ObjId 100 with three entries requests ids 102, 101, 100. An empty list
    // spawns nothing but still waits and calls back.
    for (int i = n - 1; i >= 0; --i) {
        // Destroy clears Instance, which stops the run here before it adds objects to a list
        // already emptied.
        if (!Instance) co_return;
        // Wraps around past the largest id, as 32-bit ids do, instead of overflowing.
        const int id = static_cast<int>(static_cast<std::uint32_t>(ObjId) + static_cast<std::uint32_t>(i));
        Vector3 offset;
        engine::Quaternion rotation(1, 0, 0, 0);
        if (isGuide) {
            // Index 0 stands at x -1.5, z 1.5, index 4 at the anchor and index 8 at x 1.5, z -1.5;
            // a tenth entry opens a fourth row at z -3.
            offset = Vector3(static_cast<float>(i % 3) * kGuideSpacing - kGuideSpacing, 0,
                             kGuideSpacing - static_cast<float>(i / 3) * kGuideSpacing);
        } else {
            engine::Random& random = engine::Engine::Current()->random();
            const engine::Vector2 c = random.InsideUnitCircle();
            // With ten entries the first spawn (i = 9) starts 0.05 above the anchor and the last
            // (i = 0) 0.5 above it.
            offset = Vector3(c.x, static_cast<float>(n - i) * kStackStep, c.y);
            rotation = random.RotationUniform();
        }
        GameObject* anchor = genPos.Get();
        if (!anchor) throw std::logic_error("LevelGen.Gen needs genPos as the anchor");
        auto handle = Catalog().InstantiateAsync(
            kKeyPrefix + genData[i], anchor->transform()->position() + offset, rotation, nullptr, true);
        // Stored before the completion handler is attached, so a ClearnGen called from OnGen finds
        // this handle too.
        handles.push_back(handle);
        // The handler owns copies of entry and OnGen, since the coroutine may have ended by the
        // time the load finishes, and holds the generator only weakly.
        handle.Completed([self = engine::Ref<LevelGen>(this), entry = genData[i], id, isGuide,
                          OnGen](engine::catalog::AsyncOperationHandle h) {
            GameObject* go = h.Result<GameObject>();
            if (!go) return;  // the catalog has reported why
            // An object that arrives after its generator went is still named and reported.
            const LevelGen* gen = self.Get();
            Spawned(
                *go, entry, id, isGuide,
                gen ? gen->IgnoreLayer : engine::Engine::Current()->layers().NameToLayer("Ignore Raycast"),
                OnGen);
        });
        co_await engine::NextPhysicsStep();
    }
    co_await engine::WaitSeconds(LevelObj::time);
    InvokeIfSet(callback);
}

// ---------------------------------------------------------------- the heap

void LevelGen::DaLuan() {
    for (const auto& h : handles) {
        // Del leaves its handle in the list, so the walk has to skip handles that are no longer
        // valid.
        if (!h.IsValid()) continue;
        if (auto* go = h.Result<GameObject>())
            if (auto* obj = go->GetComponent<LevelObj>()) obj->DaLuan();
    }
}

void LevelGen::Del(GameObject* go) {
    if (go) Catalog().ReleaseInstance(go);
}

void LevelGen::ClearnGen() {
    auto* catalog = engine::catalog::AssetCatalog::Current();
    for (const auto& h : handles) {
        if (!h.IsValid()) continue;
        if (catalog)
            catalog->ReleaseInstance(h);
        else
            h.Release();
    }
    handles.clear();
}

void LevelGen::Destroy() {
    Instance = nullptr;
    ClearnGen();
}

// ---------------------------------------------------------------- pickability and motion

void LevelGen::DisClick(GameObject* go) {
    if (go) Unpickable(*go, IgnoreLayer);
}

void LevelGen::EnClick(GameObject* go) {
    if (!go) return;
    go->SetLayer(raycastlayer);
    // No earlier state is kept, so a collider that was off before DisClick is switched on as well.
    for (engine::Collider* c : go->GetComponentsInChildren<engine::Collider>()) c->SetEnabled(true);
}

void LevelGen::FlyToPos(GameObject* go, Vector3 target) {
    if (!go) return;
    // Looked up before DisClick, so an object without a LevelObj throws before its layer,
    // colliders or body are changed.
    LevelObj& obj = LevelObjOf(*go, "FlyToPos");
    DisClick(go);
    obj.FlyToPos(target);
}

void LevelGen::MoveToPos(GameObject* go, Vector3 target, float dur) {
    if (go) LevelObjOf(*go, "MoveToPos").MoveToPos(target, dur);
}

LevelObj& LevelGen::LevelObjOf(GameObject& go, const char* op) {
    auto* obj = go.GetComponent<LevelObj>();
    if (!obj) throw std::logic_error(std::string("LevelGen.") + op + ": " + go.Name() + " has no LevelObj");
    return *obj;
}
