// LevelGen: the generator of a level scene, the one component that owns the heap. It holds the level's
// settings that every level object reads (the anchor, the play-area volumes, the highlight shader and
// its property ids, the layers of picking), spawns a level's objects one per physics step from the
// asset catalog and reports each as it arrives, shuffles and releases them, and while the scripts ask
// for it turns pointer presses into picks: the object under the finger is highlighted and lifted, and
// its ObjId goes to the click callback when the finger is released.
//
// Picking runs once per frame in LateUpdate, after every frame update (the scripts' included), and
// reads the raw pointer source of the boot's input manager. Spawned objects are tracked by their
// catalog handles until ClearnGen or Destroy releases them all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/handle.h"
#include "engine/core/behaviour.h"
#include "engine/core/coroutine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "shell/script/callbacks.h"

namespace engine {
class Collider;
class GameObject;
class Shader;
}  // namespace engine
class LevelObj;

class LevelGen : public engine::Behaviour {
public:
    LevelGen();

    // --- settings: the scene sets genPos and CheckBox; the rest is set when the component is created
    // The generator of the level being played: the last one created, until Destroy(). A weak handle,
    // so it reads as nothing once its component is gone.
    static inline engine::Ref<LevelGen> Instance;
    engine::Ref<engine::GameObject> genPos;               // the anchor of spawning, shuffling and respawning
    std::vector<engine::Ref<engine::Collider>> CheckBox;  // the play area: box and sphere colliders
    int layerMask = 0;                                    // the layer "Default": all the pick ray sees
    int raycastlayer = 0;                                 // the number of "Default", given back by EnClick
    int IgnoreLayer = 0;                                  // the number of "Ignore Raycast", given by DisClick
    std::shared_ptr<engine::Shader> selectShader;         // "Custom/VokSelect"
    int _OutlineWidth = 0, _OutlineColor = 0, _LightColor = 0, _MaskColor = 0;  // its property ids
    int _MaskTex_ST = 0;  // resolved for "_MaskTex", never set

    // --- held for the scripts; the generator does not use them
    std::vector<engine::Ref<engine::GameObject>> genObjs;
    int genCount = 33;
    // The current selection. Writing the field skips the highlight and the lift; the property
    // SelectGameObject does both.
    engine::Ref<engine::GameObject> selectGameObject;
    engine::Vector3 force{0, 1, 0};

    engine::GameObject* SelectGameObject() const { return selectGameObject.Get(); }
    // Lets go of the current selection (its own materials back; dropped under physics again when it
    // was waiting in the heap), then takes `value`: highlighted, and when it is waiting in the heap,
    // made kinematic and lifted 0.1 along the world y axis.
    void SetSelectGameObject(engine::GameObject* value);

    // Spawns one object per physics step, the last entry first, each as "Assets/GameRes/3DObjs/<entry>"
    // around the anchor (a guide run stands them in a grid of three columns, unpickable); each gets the
    // id ObjId + its index and is reported to OnGen when it arrives. `callback` follows LevelObj::time
    // seconds after the last spawn. A run ends early, without its callback, once Instance is cleared.
    void Gen(std::vector<std::string> genData, int ObjId, ACTION_GAMEOBJECT OnGen, bool isGuide,
             ACTION callback = nullptr);
    // Releases the one object through the catalog; later clears skip its handle.
    void Del(engine::GameObject* go);
    // Releases every object spawned since the last clear.
    void ClearnGen();
    // Clears Instance, then releases every spawned object.
    void Destroy();
    // Shuffles the heap: every spawned object that is waiting in it.
    void DaLuan();
    // Picking on (or a new callback) and off. Ending it leaves the selection and its highlight.
    void BeginCheck(ACTION_INT OnClick);
    void EndCheck();
    // One picking pass (also run by the component after every frame update).
    void Check();
    // The first user-interface element under `position` (screen pixels), or nothing.
    engine::GameObject* GetFirstPickGameObject(engine::Vector2 position);
    // Unpickable: `go` itself on IgnoreLayer, every collider of it and its children off, its rigid
    // body kinematic. Pickable again: `go` on raycastlayer and its colliders on; the body stays as it is.
    void DisClick(engine::GameObject* go);
    void EnClick(engine::GameObject* go);
    // DisClick, then the level object's flight to `target`.
    void FlyToPos(engine::GameObject* go, engine::Vector3 target);
    // The level object's move; pickability and physics are left alone.
    void MoveToPos(engine::GameObject* go, engine::Vector3 target, float dur);

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Co GenRun(std::vector<std::string> genData, int ObjId, ACTION_GAMEOBJECT OnGen, bool isGuide,
                      ACTION callback);
    static LevelObj& LevelObjOf(engine::GameObject& go, const char* op);

    ACTION_INT OnClick;
    std::vector<engine::catalog::AsyncOperationHandle> handles;
    engine::PointerEventData uiData_;
    std::vector<engine::RaycastResult> uiHits_;
};
