/*
 * Publishes the animation assets and components to scripts through the reflection registry, with
 * one Class chain for each type. Control first passes through the core, render and UI
 * registrations, then a look at the registry ends a repeated call before anything is declared
 * twice. The asset types come before the components whose properties hold them. Properties go
 * through small lambdas, so a write reaches the component's own setter or its player's start
 * settings, whereas plain fields are bound straight to the member.
 */
#include "engine/anim/bind/bind_anim.h"

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/model.h"
#include "engine/anim/model_root.h"
#include "engine/anim/skeleton_data.h"
#include "engine/anim/ui_skeleton.h"
#include "engine/anim/world_skeleton.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/render/bind/bind_render.h"
#include "engine/ui/bind/bind_ui.h"

namespace engine::lua {

// The three registrations it depends on run on each call, ahead of the guard, so they have to bear
// repeated calls too.
void RegisterEngineAnim() {
    RegisterEngineCore();
    RegisterEngineRender();
    RegisterEngineUi();
    // Animator stands for the whole set: the classes below are registered in one go, so finding
    // this one means that the others are there as well. A class added below is covered by the same
    // test.
    if (reflect::Registry::Global().Has<Animator>()) return;

    // The asset types carry a name and a description but no members. Scripts get them as values to
    // hand to the "controller", "model" and "skeleton" properties below.
    Class<AnimatorController, Object>("engine.AnimatorController")
        .Doc("An animation asset: an animator's states, their clips and the transitions between them.");
    Class<Model, Object>("engine.Model").Doc("A model asset: the nodes, meshes and skins of a glTF file.");
    Class<SkeletonData, Object>("engine.SkeletonData")
        .Doc("A 2D skeleton asset: bones, slots, attachments and animations.");

    // Assigning "controller" goes through SetController, so the animator learns of the change.
    // "currentState", "isInTransition" and "normalizedTime" are given a getter alone, since
    // playback decides them; scripts steer it with Play and the triggers.
    Class<Animator, Behaviour>("engine.Animator")
        .Doc("Plays the states of its controller on the model under its object, blending on transitions.")
        .Field("speed", &Animator::speed)
        .Doc("A factor on this animator's time; 0 holds it.")
        .Property(
            "controller", [](Animator& a) { return a.controller(); },
            [](Animator& a, std::shared_ptr<AnimatorController> c) { a.SetController(std::move(c)); })
        .Doc("The controller asset: states, clips and transitions.")
        .Method("Play", [](Animator& a, std::string state) { a.Play(state); })
        .Params({"stateName"})
        .Doc("Switches to the state of that name at once, from its start.")
        .Method("SetTrigger", [](Animator& a, std::string trigger) { a.SetTrigger(trigger); })
        .Params({"name"})
        .Doc("Sets a trigger: the first transition waiting for it fires, and the trigger is used up.")
        .Method("ResetTrigger", [](Animator& a, std::string trigger) { a.ResetTrigger(trigger); })
        .Params({"name"})
        .Doc("Clears a trigger that no transition has used yet.")
        .Method("IsInState", [](Animator& a, std::string state) { return a.IsInState(state); })
        .Params({"stateName"})
        .Doc("Whether the current state has that name.")
        .Property("currentState", [](Animator& a) { return a.currentState(); })
        .Doc("The name of the state playing (the one faded to during a transition).")
        .Property("isInTransition", [](Animator& a) { return a.isInTransition(); })
        .Doc("Whether it is blending from one state into another.")
        .Property("normalizedTime", [](Animator& a) { return a.normalizedTime(); })
        .Doc("How far the current state has played: 1 is one length of its clip.");

    // The setter hands its shared pointer on to SetModel instead of writing a member, because a
    // new model means new nodes under the object.
    Class<ModelRoot, Component>("engine.ModelRoot")
        .Doc("Builds the nodes of a model asset under its object.")
        .Property(
            "model", [](ModelRoot& r) { return r.model(); },
            [](ModelRoot& r, std::shared_ptr<Model> m) { r.SetModel(std::move(m)); })
        .Doc("The model whose nodes are built under this object.");

    // "animation" and "loop" are not members of the component: they read and write startAnimation
    // and startLoop in its player. The lambdas only store the value and start no track themselves,
    // so set them before the component starts.
    Class<UISkeleton, Graphic>("engine.UISkeleton")
        .Doc("Poses and draws a 2D skeleton on the canvas.")
        .Field("scale", &UISkeleton::scale)
        .Doc("A factor on the skeleton's own units.")
        .Property(
            "skeleton", [](UISkeleton& s) { return s.skeleton(); },
            [](UISkeleton& s, std::shared_ptr<SkeletonData> d) { s.SetSkeleton(std::move(d)); })
        .Doc("The skeleton asset it poses.")
        .Property(
            "animation", [](UISkeleton& s) { return s.player().startAnimation; },
            [](UISkeleton& s, std::string name) { s.player().startAnimation = std::move(name); })
        .Doc("The animation track 0 plays when the component starts.")
        .Property(
            "loop", [](UISkeleton& s) { return s.player().startLoop; },
            [](UISkeleton& s, bool loop) { s.player().startLoop = loop; })
        .Doc("Whether the start animation loops.");

    // The property names match those of UISkeleton. Only the meaning of "scale" differs: at 0.01,
    // a skeleton 200 units tall stands 2 scene units high.
    Class<WorldSkeleton, Renderer>("engine.WorldSkeleton")
        .Doc("Poses and draws a 2D skeleton as quads in the scene.")
        .Field("scale", &WorldSkeleton::scale)
        .Doc("Scene units per skeleton unit.")
        .Property(
            "skeleton", [](WorldSkeleton& s) { return s.skeleton(); },
            [](WorldSkeleton& s, std::shared_ptr<SkeletonData> d) { s.SetSkeleton(std::move(d)); })
        .Doc("The skeleton asset it poses.")
        .Property(
            "animation", [](WorldSkeleton& s) { return s.player().startAnimation; },
            [](WorldSkeleton& s, std::string name) { s.player().startAnimation = std::move(name); })
        .Doc("The animation track 0 plays when the component starts.")
        .Property(
            "loop", [](WorldSkeleton& s) { return s.player().startLoop; },
            [](WorldSkeleton& s, bool loop) { s.player().startLoop = loop; })
        .Doc("Whether the start animation loops.");
}

}  // namespace engine::lua
