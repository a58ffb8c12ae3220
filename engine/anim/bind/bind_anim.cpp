#include "engine/anim/bind/bind_anim.h"

#include "engine/anim/animator.h"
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
        .Method("Play", [](Animator& a, std::string state) { a.Play(state); })
        .Method("SetTrigger", [](Animator& a, std::string trigger) { a.SetTrigger(trigger); })
        .Method("ResetTrigger", [](Animator& a, std::string trigger) { a.ResetTrigger(trigger); })
        .Method("IsInState", [](Animator& a, std::string state) { return a.IsInState(state); })
        .Property("currentState", [](Animator& a) { return a.currentState(); })
        .Property("normalizedTime", [](Animator& a) { return a.normalizedTime(); });

    Class<ModelRoot, Component>("engine.ModelRoot");

    Class<UISkeleton, Graphic>("engine.UISkeleton").Field("scale", &UISkeleton::scale);

    Class<WorldSkeleton, Behaviour>("engine.WorldSkeleton").Field("scale", &WorldSkeleton::scale);
}

}  // namespace engine::lua
