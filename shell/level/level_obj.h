// LevelObj: one object of a level's heap. A state machine advanced once per physics step grows the
// object in after it is spawned, keeps it inside the play area, runs the shuffle, flies it into a
// slot, moves it along the slots, and makes a figure that has been turned loose wander about. The
// generator (LevelGen) spawns, picks and highlights the objects; scripts call the operations directly.
//
// All timing is physics time: each physics step adds the engine's fixed step to the object's clock.
// The tuning values are statics shared by every level object: a script that writes one changes all of
// them at once. The object reads the anchor, the play-area volumes and the highlight settings from
// LevelGen::Instance whenever it needs them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/color.h"

namespace engine {
class GameObject;
class Material;
class Rigidbody;
}  // namespace engine

class LevelObj : public engine::Behaviour {
public:
    enum class LevelObjState : std::int32_t {
        Init = 0,        // growing in after a spawn or a respawn
        WaitSelect = 1,  // lying in the heap, pickable, kept inside the play area
        DaLuan1 = 2,     // shuffle: orbiting the anchor
        DaLuan2 = 3,     // shuffle: pulled in toward the anchor
        DaLuan3 = 4,     // shuffle: settling under heavy drag
        FlyToPos1 = 5,   // flight: rising above the slot, turning upright, shrinking
        FlyToPos2 = 6,   // flight: dropping into the slot
        Select = 7,      // resting in a slot
        MoveToPos = 8,   // sliding to a new place along the slots
        Guide = 9,       // never entered by the object itself; left to the scripts
        Idel = 10,       // a wandering figure pausing
        Walk = 11,       // a wandering figure walking
        None = 12,       // new: nothing happens until Init()
    };

    // --- tuning, shared by every level object
    // Scale at the start of the growth; also the share of its distance a shuffled object keeps.
    static inline float InitSize = 0.2f;
    static inline float time = 1;  // length of the growth (the generator also waits this long)
    static inline float daLuanTime1 = 1;
    static inline float daLuanTime2 = 0.2f;
    static inline float daLuanTime3 = 0.7f;
    static inline float walkSpeed = 0.5f;  // units per second; also lengthens the obstacle probe
    static inline float fly1Time = 0.2f;
    static inline float fly2Time = 0.1f;
    static inline float moveToPosTime = 0.3f;  // every MoveToPos call sets it to its own duration
    static inline float selectIdleTime1 = 30, selectIdleTime2 = 60;  // between two "kick" triggers
    static inline float idleTime1 = 1, idleTime2 = 3;                // pause of a wandering figure
    static inline float OutlineWidth = 0.1f;
    static inline engine::Color OutlineColor{1, 0.6823530f, 0.01568628f, 1};
    static inline engine::Color LightColor{1, 0.5960785f, 0.07058824f, 0.2705882f};
    static inline engine::Color MaskColor{1, 0.6422036f, 0.03529412f, 0.6039216f};
    static inline float maxScale = 0.6f;  // largest uniform scale in a slot

private:
    float curTime = 0;  // physics time since the clock was last reset

public:
    int ObjId = 0;        // the generator's base id plus the entry's index; reported on a click
    std::string ObjType;  // the generation entry the object was made from

private:
    LevelObjState state = LevelObjState::None;
    engine::Vector3 forward{0};  // offset from the anchor (shuffle) or walking displacement
    engine::Vector3 axis{0};     // orbit axis of the shuffle
    engine::Vector3 startPos{0};
    engine::Vector3 endPos1{0};  // end of the first flight phase, or a move's target
    engine::Vector3 endPos2{0};  // the slot
    engine::Quaternion startRot{1, 0, 0, 0};
    float walkTime = 0;

public:
    engine::Vector3 boundSize{0};  // extent of the object's mesh, measured when the component is created
    float size = 0;                // footprint: the larger of boundSize x and z

private:
    float idleTime = 0;  // to the next "kick" (in a slot or the heap), or the rest of a pause

public:
    int layerMask = 0;  // the layer "Default": what a walking figure's probe runs into

private:
    // By renderer (instance id): the lists it had before the first highlight, and the highlight copies.
    using MaterialLists = std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<engine::Material>>>;
    std::optional<MaterialLists> resetMaterial;
    std::optional<MaterialLists> selectMaterial;

public:
    LevelObjState State() const { return state; }

    void Init();
    // Starts the shuffle; only an object in WaitSelect takes part.
    void DaLuan();
    void Select();
    // Turns the object into a wandering figure: its rigid body and colliders go, a ball of radius 0.75
    // takes their place, and it pauses and walks by turns from then on.
    void Idle();
    // Flies up above `target`, turning upright and shrinking to the slot scale, then drops onto it.
    // Changes no physics setting.
    void FlyToPos(engine::Vector3 target);
    // A straight move that keeps rotation and scale. `dur` becomes the shared moveToPosTime, so it sets
    // the pace of every object still moving.
    void MoveToPos(engine::Vector3 target, float dur);
    // Shows the highlight materials, made once per object at the first call; `go` is not used.
    void ChangeMaterial(engine::GameObject* go);
    // Gives the renderers back the exact lists they had before the first highlight; `go` is not used.
    void ResetMaterial(engine::GameObject* go);

    // The uniform scale in a slot for this object's footprint.
    float SlotScale() const;

    void Awake() override;
    void FixedUpdate() override;

private:
    void ChangeState(LevelObjState next);
    void Exit(LevelObjState left);
    void Enter(LevelObjState entered);
    void KeepInPlayArea();
    void StepWalk(float dt);
    void SetUniformScale(float s);
    engine::Rigidbody& Body(const char* need);
    engine::Vector3 Anchor() const;
    float RandomRange(float min, float max) const;
};

using LevelObjState = LevelObj::LevelObjState;
