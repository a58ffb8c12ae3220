/*
 * Moves one object through its states. The operations and the physics step both request a state
 * through ChangeState, which runs the old state's exit, stores the new state and runs its entry.
 * Entries of the timed phases, apart from the growth, restart the clock, and FixedUpdate computes
 * the pose from stored points and the elapsed share of the phase. Shuffle and walk record their
 * offsets on entry, while flights and moves need theirs stored by the operation before it changes
 * state. Highlighting stands apart from the states and only swaps material lists.
 */
#include "shell/level/level_obj.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "shell/level/level_gen.h"
#include "shell/level/level_measure.h"
#include "shell/level/play_area.h"
#include "shell/ui/game_utils_anim.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr float kFullTurnAndAQuarter = 450.0f;  // degrees a shuffled object orbits the anchor
constexpr float kFigureRadius = 0.75f;          // a wandering figure's collider and obstacle probe
constexpr float kWanderRadius = 3.0f;           // figures walk to points this close to the world origin
constexpr float kSlotFootprint = 0.45f;         // the footprint an object is shrunk to in a slot

// How far `elapsed` is into `duration`, at most 1. A phase of no length is over at once (0 / 0 gives 1,
// not NaN), so a zero duration never puts NaN into a transform.
float Fraction(float elapsed, float duration) {
    const float f = elapsed / duration;
    // NaN fails every comparison, so it lands on the 1 branch; written as f > 1 ? 1 : f, the test
    // would let it through. There is no lower bound: a negative duration gives a negative share,
    // which the flight and move steps clamp to 0 themselves.
    return f < 1 ? f : 1;
}

// Normalised interpolation along the shorter way between two rotations (the same rotation has two
// signs; going the long way would pass near zero and lose the normalisation).
Quaternion Nlerp(const Quaternion& a, Quaternion b, float t) {
    if (glm::dot(a, b) < 0) b = -b;
    const Quaternion q = a * (1 - t) + b * t;
    const float len = glm::length(q);
    // After the sign flip, two unit rotations blend to a length of at least about 0.71, so the
    // fallback serves only degenerate input, where dividing by zero would produce NaN.
    return len > 0 ? q / len : b;
}

std::string Text(const Vector3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

LevelGen& Generator(const char* need) {
    LevelGen* gen = LevelGen::Instance.Get();
    if (!gen) throw std::logic_error(std::string("LevelObj needs LevelGen.Instance for ") + need);
    return *gen;
}

}  // namespace

// ---------------------------------------------------------------- operations

void LevelObj::Init() {
    ChangeState(LevelObjState::Init);
}

void LevelObj::DaLuan() {
    if (state == LevelObjState::WaitSelect) ChangeState(LevelObjState::DaLuan1);
}

void LevelObj::Select() {
    ChangeState(LevelObjState::Select);
}

void LevelObj::Idle() {
    // The body is optional here, unlike in the shuffle, so a figure that has already been turned
    // loose can pass through again.
    if (auto* rb = gameObject()->GetComponent<engine::Rigidbody>()) {
        rb->SetIsKinematic(true);
        engine::Destroy(rb);
    }
    ChangeState(LevelObjState::Idel);
    // The list is gathered before the sphere is added, so the new sphere is not among the
    // colliders destroyed.
    for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>()) engine::Destroy(c);
    gameObject()->AddComponent<engine::SphereCollider>()->SetRadius(kFigureRadius);
}

void LevelObj::FlyToPos(Vector3 target) {
    engine::Transform* t = transform();
    startPos = t->position();
    startRot = t->rotation();
    endPos2 = target;
    // The rise ends 1 above the slot, drawn back toward the start by 1/d of the horizontal distance.
    // A start exactly 2 above the slot makes d zero; the rise then ends straight above the slot.
    const float d = target.y - startPos.y + 2;
    // From (0, 0, 0) to a slot at (4, 1, 0), d is 3 and back is 1/3, so the rise ends at (2.67, 2,
    // 0) and the drop covers the rest.
    float back = 1 / d;
    if (!std::isfinite(back)) back = 0;
    endPos1 = Vector3(target.x - (target.x - startPos.x) * back, target.y + 1,
                      target.z - (target.z - startPos.z) * back);
    ChangeState(LevelObjState::FlyToPos1);
}

void LevelObj::MoveToPos(Vector3 target, float dur) {
    moveToPosTime = dur;
    startPos = transform()->position();
    endPos1 = target;
    // When the object is still rising, this state change first snaps it to the slot's scale and
    // rotation, so the move carries an object already in its slot pose.
    ChangeState(LevelObjState::MoveToPos);
}

float LevelObj::SlotScale() const {
    // A footprint of 0 gives an infinite ratio, so the object keeps the largest slot scale.
    return std::min(maxScale, kSlotFootprint / size);
}

// ---------------------------------------------------------------- highlight

void LevelObj::ChangeMaterial(engine::GameObject* /*go*/) {
    const auto renderers = gameObject()->GetComponentsInChildren<engine::Renderer>();
    if (!selectMaterial) {
        const LevelGen& gen = Generator("the highlight");
        // Both maps are filled as locals and stored only once complete, so an exception on the way
        // leaves the object as if it had never been highlighted.
        MaterialLists saved, highlight;
        for (engine::Renderer* r : renderers) {
            const auto& own = r->sharedMaterials();
            std::vector<std::shared_ptr<engine::Material>> copies;
            copies.reserve(own.size());
            for (const auto& m : own) {
                // Empty slots are kept as null so that each copy stays at the index of its
                // original material.
                if (!m) {
                    copies.push_back(nullptr);
                    continue;
                }
                // The highlight is written to a copy because the original may be shared with other
                // renderers. The outline and colour settings are baked in here, so later changes
                // to the statics do not reach an object that already has its copies.
                auto copy = std::make_shared<engine::Material>(*m);
                copy->SetShader(gen.selectShader);
                copy->SetFloat(gen._OutlineWidth, OutlineWidth);
                copy->SetColor(gen._OutlineColor, OutlineColor);
                copy->SetColor(gen._LightColor, LightColor);
                copy->SetColor(gen._MaskColor, MaskColor);
                copies.push_back(std::move(copy));
            }
            saved[r->InstanceId()] = own;
            highlight[r->InstanceId()] = std::move(copies);
        }
        resetMaterial = std::move(saved);
        selectMaterial = std::move(highlight);
    }
    // A renderer that was not there at the first highlight has no entry in the map and keeps its
    // materials.
    for (engine::Renderer* r : renderers)
        if (auto it = selectMaterial->find(r->InstanceId()); it != selectMaterial->end())
            r->SetMaterials(it->second);
}

void LevelObj::ResetMaterial(engine::GameObject* /*go*/) {
    if (!resetMaterial) return;
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>())
        if (auto it = resetMaterial->find(r->InstanceId()); it != resetMaterial->end())
            r->SetSharedMaterials(it->second);
}

// ---------------------------------------------------------------- moments

void LevelObj::Awake() {
    engine::Engine& e = *engine::Engine::Current();
    layerMask = static_cast<int>(e.layers().GetMask({"Default"}));
    boundSize = MeasureBoundSize(*gameObject());
    size = std::max(boundSize.x, boundSize.z);
    // Without this draw idleTime would still be 0, and the first step in the heap would trigger
    // "kick" at once.
    idleTime = RandomRange(selectIdleTime1, selectIdleTime2);
}

void LevelObj::FixedUpdate() {
    const float dt = engine::Time().fixedDeltaTime;
    // The clock advances before the blocks run. A phase entered during this step has its clock
    // back at 0, so a block further down starts it at its beginning; the drop, for example, first
    // places the object at endPos1.
    curTime += dt;
    engine::Transform* t = transform();

    // Each block sees the state as the blocks before it left it, so one step may run several.
    if (state == LevelObjState::Init) {
        // With InitSize 0.2 and a time of 1, half a second on the clock gives a scale of 0.6.
        SetUniformScale(InitSize + (1 - InitSize) * Fraction(curTime, time));
        if (curTime > time) ChangeState(LevelObjState::WaitSelect);
    }
    if (state == LevelObjState::WaitSelect) KeepInPlayArea();
    if (state == LevelObjState::FlyToPos1) {
        const float u = std::max(Fraction(curTime, fly1Time), 0.0f);
        t->SetPosition(startPos + (endPos1 - startPos) * u);
        t->SetRotation(Nlerp(startRot, Quaternion(1, 0, 0, 0), u));
        // The shrink runs from a scale of 1, not from the current scale: with a slot scale of 0.6,
        // the halfway point is 0.8.
        SetUniformScale(1 + (SlotScale() - 1) * u);
        // The step that passes the end has already placed the object at the full share, so the
        // next phase starts from the exact end point however far the clock overshot.
        if (curTime > fly1Time) ChangeState(LevelObjState::FlyToPos2);
    }
    if (state == LevelObjState::FlyToPos2) {
        t->SetPosition(endPos1 + (endPos2 - endPos1) * std::max(Fraction(curTime, fly2Time), 0.0f));
        if (curTime > fly2Time) ChangeState(LevelObjState::Select);
    }
    if (state == LevelObjState::MoveToPos) {
        t->SetPosition(startPos + (endPos1 - startPos) * std::max(Fraction(curTime, moveToPosTime), 0.0f));
        if (curTime > moveToPosTime) ChangeState(LevelObjState::Select);
    }
    if (state == LevelObjState::DaLuan1) {
        const float angle = Fraction(curTime, daLuanTime1) * kFullTurnAndAQuarter * engine::Deg2Rad;
        // The anchor is read anew at each step, so the orbit follows an anchor that moves. At half
        // time the offset has turned 225 degrees; at the end it stands a quarter turn from where
        // it began.
        t->SetPosition(Anchor() + glm::angleAxis(angle, axis) * forward);
        if (curTime > daLuanTime1) ChangeState(LevelObjState::DaLuan2);
    }
    if (state == LevelObjState::DaLuan2) {
        // With InitSize 0.2 the factor falls from 1 to 0.2, so an object 5 units from the anchor
        // ends 1 unit away.
        const float k = 1 - (1 - InitSize) * Fraction(curTime, daLuanTime2);
        t->SetPosition(Anchor() + forward * k);
        if (curTime > daLuanTime2) ChangeState(LevelObjState::DaLuan3);
    }
    if (state == LevelObjState::DaLuan3) {
        // No position is set in this phase: the body is no longer kinematic, and physics moves it
        // until the time is up.
        if (curTime > daLuanTime3) ChangeState(LevelObjState::WaitSelect);
    }
    // Heap and slot share one countdown. Flights, moves and shuffles leave it where it stood
    // instead of drawing a new wait.
    if (state == LevelObjState::Select || state == LevelObjState::WaitSelect) {
        idleTime -= dt;
        if (idleTime <= 0) {
            idleTime = RandomRange(selectIdleTime1, selectIdleTime2);
            GameUtils::SetAnimatorTrigger(gameObject(), "kick");
        }
    }
    // Walking comes before pausing, so a walk that ends here already spends this step's time from
    // its pause, while a walk begun by the block below takes its first step on the next physics
    // step.
    if (state == LevelObjState::Walk) StepWalk(dt);
    if (state == LevelObjState::Idel) {
        idleTime -= dt;
        if (idleTime <= 0) ChangeState(LevelObjState::Walk);
    }
}

void LevelObj::StepWalk(float dt) {
    engine::Transform* t = transform();
    const float len = glm::length(forward);
    // A walk of no length has no direction to probe in, and nothing can be in its way.
    if (len > 0) {
        engine::RaycastHit hit;
        const engine::Ray probe(t->position(), forward / len);
        // The probe looks slightly beyond one step of travel: at speed 0.5 and a step of 0.02 s it
        // reaches 0.11. A hit returns before the position is written, so the figure stops where it
        // stood.
        if (engine::Physics::SphereCast(probe, kFigureRadius, dt * walkSpeed + 0.1f, layerMask, hit)) {
            ChangeState(LevelObjState::Idel);
            return;
        }
    }
    // walkTime was fixed on entry, so changing walkSpeed during a walk alters the reach of the
    // probe but not the pace.
    t->SetPosition(startPos + forward * Fraction(curTime, walkTime));
    if (curTime > walkTime) ChangeState(LevelObjState::Idel);
}

void LevelObj::KeepInPlayArea() {
    const Vector3 p = transform()->position();
    if (InPlayArea(Generator("the play-area check").CheckBox, p)) return;
    engine::log::Warning(gameObject()->Name());
    engine::log::Warning(Text(p));
    // The new place lies within 1 unit of the anchor.
    transform()->SetPosition(Anchor() + engine::Engine::Current()->random().InsideUnitSphere());
    // The growth block has already run in this step, so growing resumes on the next one with the
    // clock as it stands. At 0.7 on the clock, for instance, the scale picks up at about 0.76.
    ChangeState(LevelObjState::Init);
}

// ---------------------------------------------------------------- states

void LevelObj::ChangeState(LevelObjState next) {
    // What an entry needs is checked before anything changes, so a template without it fails whole.
    if (next == LevelObjState::DaLuan1 || next == LevelObjState::DaLuan3) Body("the shuffle");
    // The result is dropped; the call is made for the exception it throws when the generator or
    // its anchor is absent.
    if (next == LevelObjState::DaLuan1 || next == LevelObjState::DaLuan2) (void)Anchor();
    // Asking for the current state again runs its exit and entry too, which is how a repeated
    // request restarts a phase.
    Exit(state);
    state = next;
    Enter(next);
}

void LevelObj::Exit(LevelObjState left) {
    switch (left) {
        case LevelObjState::DaLuan3:
            // A missing body is tolerated because Idle destroys it before changing state, possibly
            // in the middle of settling.
            if (auto* rb = gameObject()->GetComponent<engine::Rigidbody>()) rb->SetDrag(0);
            break;
        case LevelObjState::FlyToPos1:
            // When the rise runs to its end these values are already reached; setting them here
            // also covers a rise cut short by Select or MoveToPos.
            SetUniformScale(SlotScale());
            transform()->SetRotation(Quaternion(1, 0, 0, 0));
            break;
        case LevelObjState::FlyToPos2:
            curTime = 0;
            break;
        default:
            break;
    }
}

void LevelObj::Enter(LevelObjState entered) {
    engine::Transform* t = transform();
    switch (entered) {
        case LevelObjState::Init:
            SetUniformScale(InitSize);  // the clock keeps running: a late Init grows partway or not at all
            break;
        case LevelObjState::DaLuan1: {
            // While kinematic, the body leaves its position to the orbit and pull-in steps instead
            // of being pushed by forces and contacts.
            Body("the shuffle").SetIsKinematic(true);
            curTime = 0;
            const Vector3 p = t->position(), a = Anchor();
            // The height difference is dropped, so the object circles level with the anchor
            // whatever height it lay at.
            forward = Vector3(p.x - a.x, 0, p.z - a.z);
            axis = Vector3(0, 1, 0);
            break;
        }
        case LevelObjState::DaLuan2:
            curTime = 0;
            forward = t->position() - Anchor();
            break;
        case LevelObjState::DaLuan3: {
            engine::Rigidbody& rb = Body("the shuffle");
            rb.SetIsKinematic(false);
            // The heavy drag belongs to this phase alone, and the exit sets it back to 0.
            rb.SetDrag(30);
            curTime = 0;
            break;
        }
        case LevelObjState::FlyToPos1:
        case LevelObjState::FlyToPos2:
        case LevelObjState::MoveToPos:
            curTime = 0;
            break;
        case LevelObjState::Idel:
            curTime = 0;
            idleTime = RandomRange(idleTime1, idleTime2);
            GameUtils::SetAnimatorTrigger(gameObject(), "idle");
            break;
        case LevelObjState::Walk: {
            curTime = 0;
            startPos = t->position();
            const Vector3 r = engine::Engine::Current()->random().InsideUnitSphere();
            // This is the whole displacement to the destination, not a direction. With r.x at 0.5
            // and a start at x = 1, the target is x = 1.5 and the walk covers 0.5 along x.
            forward = Vector3(kWanderRadius * r.x - startPos.x, 0, kWanderRadius * r.z - startPos.z);
            // A walk of no length takes no time (length / speed would be 0 / 0 at speed 0).
            const float len = glm::length(forward);
            // A walk of length 1 at speed 0.5 takes 2 seconds.
            walkTime = len > 0 ? len / walkSpeed : 0;
            GameUtils::SetAnimatorTrigger(gameObject(), "walk");
            // Only the sign of x chooses the facing; a walk with no x part keeps the previous one.
            if (forward.x > 0)
                t->SetEulerAngles(Vector3(0, 0, 0));
            else if (forward.x < 0)
                t->SetEulerAngles(Vector3(0, 0, 180));
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- helpers

void LevelObj::SetUniformScale(float s) {
    transform()->SetLocalScale(Vector3(s));
}

engine::Rigidbody& LevelObj::Body(const char* need) {
    auto* rb = gameObject()->GetComponent<engine::Rigidbody>();
    if (!rb)
        throw std::logic_error(gameObject()->Name() + ": LevelObj needs a Rigidbody on its object for " +
                               need);
    return *rb;
}

Vector3 LevelObj::Anchor() const {
    engine::GameObject* anchor = Generator("its anchor").genPos.Get();
    if (!anchor) throw std::logic_error("LevelObj needs LevelGen.Instance.genPos as its anchor");
    return anchor->transform()->position();
}

float LevelObj::RandomRange(float min, float max) const {
    return engine::Engine::Current()->random().Range(min, max);
}
