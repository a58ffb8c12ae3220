#include "engine/anim/bind/bind_anim.h"

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/model.h"
#include "engine/anim/skeleton_data.h"
#include "engine/anim/model_root.h"
#include "engine/anim/ui_skeleton.h"
#include "engine/anim/world_skeleton.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/ui/bind/bind_ui.h"

namespace engine::lua {

void RegisterEngineAnim() {
    RegisterEngineCore();
    RegisterEngineUi();
    if (reflect::Registry::Global().Has<Animator>()) return;

    Class<Animator, Behaviour>("engine.Animator")
        .Field("speed", &Animator::speed)
        .Property(
            "controller", [](Animator& a) { return a.controller(); },
            [](Animator& a, std::shared_ptr<AnimatorController> c) { a.SetController(std::move(c)); })
        .Doc("The controller asset: states, clips and transitions.")
        .Method("Play", [](Animator& a, std::string state) { a.Play(state); })
        .Method("SetTrigger", [](Animator& a, std::string trigger) { a.SetTrigger(trigger); })
        .Method("ResetTrigger", [](Animator& a, std::string trigger) { a.ResetTrigger(trigger); })
        .Method("IsInState", [](Animator& a, std::string state) { return a.IsInState(state); })
        .Property("currentState", [](Animator& a) { return a.currentState(); })
        .Property("normalizedTime", [](Animator& a) { return a.normalizedTime(); });

    Class<ModelRoot, Component>("engine.ModelRoot")
        .Doc("Builds the nodes of a model asset under its object.")
        .Property(
            "model", [](ModelRoot& r) { return r.model(); },
            [](ModelRoot& r, std::shared_ptr<Model> m) { r.SetModel(std::move(m)); })
        .Doc("The model whose nodes are built under this object.");

    Class<UISkeleton, Graphic>("engine.UISkeleton")
        .Doc("Poses and draws a 2D skeleton on the canvas.")
        .Field("scale", &UISkeleton::scale)
        .Property(
            "skeleton", [](UISkeleton& s) { return s.skeleton(); },
            [](UISkeleton& s, std::shared_ptr<SkeletonData> d) { s.SetSkeleton(std::move(d)); })
        .Property(
            "animation", [](UISkeleton& s) { return s.player().startAnimation; },
            [](UISkeleton& s, std::string name) { s.player().startAnimation = std::move(name); })
        .Doc("The animation track 0 plays when the component starts.")
        .Property(
            "loop", [](UISkeleton& s) { return s.player().startLoop; },
            [](UISkeleton& s, bool loop) { s.player().startLoop = loop; })
        .Doc("Whether the start animation loops.");

    Class<WorldSkeleton, Behaviour>("engine.WorldSkeleton")
        .Doc("Poses and draws a 2D skeleton as quads in the scene.")
        .Field("scale", &WorldSkeleton::scale)
        .Property(
            "skeleton", [](WorldSkeleton& s) { return s.skeleton(); },
            [](WorldSkeleton& s, std::shared_ptr<SkeletonData> d) { s.SetSkeleton(std::move(d)); })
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
