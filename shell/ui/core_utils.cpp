/*
 * Connects the scripts' null test, destruction, reachability code and memory clean-up to the
 * engine, the asset catalog and the script host. The engine, catalog and script host are looked up
 * at the time of use, even inside the delayed callback, so a missing one is skipped. Delayed
 * destructions share one WaitExtend, which DelayedDestroys keeps between calls.
 */
#include "shell/ui/core_utils.h"

#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/ui/game_object_extend.h"
#include "shell/ui/wait_extend.h"

namespace {

// The keeper of delayed destructions: one per engine, in the persistent scene, made on first use.
WaitExtend* DelayedDestroys(engine::Engine& e) {
    static engine::Ref<WaitExtend> keeper;
    // A keeper already marked for destruction counts as none, so a new one is made in the given
    // engine's persistent scene.
    if (WaitExtend* k = keeper.Get(); k && !k->IsMarkedForDestroy()) return k;
    auto* go = engine::GameObject::Create("Core.Destroy", e.persistentScene());
    keeper = go->AddComponent<WaitExtend>();
    return keeper.Get();
}

}  // namespace

bool Core::IsNull(const engine::Object* obj) {
    return obj == nullptr;
}

void Core::Destroy(engine::Object* obj, float delay) {
    engine::Engine* e = engine::Engine::Current();
    if (!obj || obj->IsMarkedForDestroy() || !e) return;
    // The negated test makes a NaN delay count as no delay too.
    if (!(delay > 0)) {
        e->Destroy(obj);
        return;
    }
    // The callback captures a Ref, not the raw pointer, because the object may be destroyed before
    // the wait ends; target.Get() is then null.
    DelayedDestroys(*e)->WaitForSeconds(delay, [target = engine::Ref<engine::Object>(obj)] {
        if (engine::Object* o = target.Get(); o && engine::Engine::Current())
            engine::Engine::Current()->Destroy(o);
    });
}

std::int32_t Core::ReachabilityCode(engine::http::Reachability r) {
    switch (r) {
        case engine::http::Reachability::LocalNetwork:
            return 1;
        case engine::http::Reachability::CarrierNetwork:
            return 2;
        case engine::http::Reachability::NotReachable:
            return 0;
    }
    // Reached only by a value outside the enumerators.
    return 0;
}

std::int32_t Core::GetNetworkReachability() {
    return ReachabilityCode(engine::http::NetworkReachability());
}

void Core::GC() {
    if (LuaScriptMgr* scripts = LuaScriptMgr::Instance) scripts->Update();
    if (engine::catalog::AssetCatalog* catalog = engine::catalog::AssetCatalog::Current())
        catalog->UnloadUnusedAssets();
    // The leading "=" makes Lua show the rest of the chunk name as written in its error messages.
    if (LuaScriptMgr* scripts = LuaScriptMgr::Instance)
        scripts->DoString("collectgarbage('collect')", "=Core.GC");
}
