#include "shell/level/bind/bind_level.h"

#include "engine/catalog/component_registry.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/physics/bind/bind_physics.h"
#include "engine/physics/collider.h"
#include "engine/render/shader.h"
#include "shell/level/level_gen.h"
#include "shell/level/level_obj.h"
#include "shell/level/main_city_click.h"

namespace {

void RegisterLevelObj() {
    using S = LevelObj::LevelObjState;
    engine::lua::Class<LevelObj, engine::Behaviour>("LevelObj")
        .Method("Init", &LevelObj::Init)
        .Method("DaLuan", &LevelObj::DaLuan)
        .Method("Select", &LevelObj::Select)
        .Method("Idle", &LevelObj::Idle)
        .Method("FlyToPos", &LevelObj::FlyToPos)              // (target)
        .Method("MoveToPos", &LevelObj::MoveToPos)            // (target, dur)
        .Method("ChangeMaterial", &LevelObj::ChangeMaterial)  // (go)
        .Method("ResetMaterial", &LevelObj::ResetMaterial)    // (go)
        .Property("State", &LevelObj::State)
        .Static("InitSize", &LevelObj::InitSize)
        .Static("time", &LevelObj::time)
        .Static("daLuanTime1", &LevelObj::daLuanTime1)
        .Static("daLuanTime2", &LevelObj::daLuanTime2)
        .Static("daLuanTime3", &LevelObj::daLuanTime3)
        .Static("walkSpeed", &LevelObj::walkSpeed)
        .Static("fly1Time", &LevelObj::fly1Time)
        .Static("fly2Time", &LevelObj::fly2Time)
        .Static("moveToPosTime", &LevelObj::moveToPosTime)
        .Static("selectIdleTime1", &LevelObj::selectIdleTime1)
        .Static("selectIdleTime2", &LevelObj::selectIdleTime2)
        .Static("idleTime1", &LevelObj::idleTime1)
        .Static("idleTime2", &LevelObj::idleTime2)
        .Static("OutlineWidth", &LevelObj::OutlineWidth)
        .Static("OutlineColor", &LevelObj::OutlineColor, engine::reflect::Hint::Color)
        .Static("LightColor", &LevelObj::LightColor, engine::reflect::Hint::Color)
        .Static("MaskColor", &LevelObj::MaskColor, engine::reflect::Hint::Color)
        .Static("maxScale", &LevelObj::maxScale)
        .Field("ObjId", &LevelObj::ObjId)
        .Field("ObjType", &LevelObj::ObjType)
        .Field("boundSize", &LevelObj::boundSize)
        .Field("size", &LevelObj::size)
        .Field("layerMask", &LevelObj::layerMask);
    engine::lua::Enum<S>("LevelObj.LevelObjState", {{"Init", S::Init},
                                                    {"WaitSelect", S::WaitSelect},
                                                    {"DaLuan1", S::DaLuan1},
                                                    {"DaLuan2", S::DaLuan2},
                                                    {"DaLuan3", S::DaLuan3},
                                                    {"FlyToPos1", S::FlyToPos1},
                                                    {"FlyToPos2", S::FlyToPos2},
                                                    {"Select", S::Select},
                                                    {"MoveToPos", S::MoveToPos},
                                                    {"Guide", S::Guide},
                                                    {"Idel", S::Idel},
                                                    {"Walk", S::Walk},
                                                    {"None", S::None}});
}

// The fields of LevelGen that scripts and scene files both reach, on either kind of registration.
template <class Builder>
void LevelGenFields(Builder& b) {
    b.Field("genPos", &LevelGen::genPos)
        .Field("CheckBox", &LevelGen::CheckBox)
        .Field("layerMask", &LevelGen::layerMask)
        .Field("raycastlayer", &LevelGen::raycastlayer)
        .Field("IgnoreLayer", &LevelGen::IgnoreLayer)
        .Field("_OutlineWidth", &LevelGen::_OutlineWidth)
        .Field("_OutlineColor", &LevelGen::_OutlineColor)
        .Field("_LightColor", &LevelGen::_LightColor)
        .Field("_MaskColor", &LevelGen::_MaskColor)
        .Field("_MaskTex_ST", &LevelGen::_MaskTex_ST)
        .Field("genObjs", &LevelGen::genObjs)
        .Field("genCount", &LevelGen::genCount)
        .Field("selectGameObject", &LevelGen::selectGameObject)
        .Field("force", &LevelGen::force);
}

void RegisterLevelGen() {
    auto lua = engine::lua::Class<LevelGen, engine::Behaviour>("LevelGen");
    lua.Method("Gen", &LevelGen::Gen,
               engine::reflect::Defaults(ACTION()))  // (genData, ObjId, OnGen, isGuide, callback)
        .Method("Del", &LevelGen::Del)               // (go)
        .Method("ClearnGen", &LevelGen::ClearnGen)
        .Method("Destroy", &LevelGen::Destroy)
        .Method("DaLuan", &LevelGen::DaLuan)
        .Method("BeginCheck", &LevelGen::BeginCheck)  // (OnClick)
        .Method("EndCheck", &LevelGen::EndCheck)
        .Method("Check", &LevelGen::Check)
        .Method("GetFirstPickGameObject", &LevelGen::GetFirstPickGameObject)  // (position)
        .Method("DisClick", &LevelGen::DisClick)                              // (go)
        .Method("EnClick", &LevelGen::EnClick)                                // (go)
        .Method("FlyToPos", &LevelGen::FlyToPos)                              // (go, target)
        .Method("MoveToPos", &LevelGen::MoveToPos)                            // (go, target, dur)
        .Property("SelectGameObject", &LevelGen::SelectGameObject, &LevelGen::SetSelectGameObject)
        .Static("Instance", &LevelGen::Instance);
    // selectShader joins when scripts can hold shaders (see the scene-file registration below).
    LevelGenFields(lua);

    // Scene files: the type registry holds no lists (CheckBox, genObjs) or assets (selectShader) yet, so
    // LevelGen reaches the scene loader through the catalog's own registration, which the loader asks
    // first and which therefore carries every field a scene may store.
    auto scene = engine::catalog::BuiltinComponents().Register<LevelGen>("LevelGen");
    LevelGenFields(scene);
    scene.Field("selectShader", &LevelGen::selectShader);
}

void RegisterMainCityClick() {
    engine::lua::Class<MainCityClick, engine::Behaviour>("MainCityClick")
        .Method("BeginCheck", &MainCityClick::BeginCheck)  // (OnClick)
        .Method("EndCheck", &MainCityClick::EndCheck)
        .Static("Instance", &MainCityClick::Instance)
        .Field("layerMask", &MainCityClick::layerMask);
}

}  // namespace

void RegisterShellLevel() {
    engine::lua::RegisterEngineCore();
    engine::lua::RegisterEnginePhysics();
    if (engine::reflect::Registry::Global().Has<LevelObj>()) return;
    RegisterLevelObj();
    RegisterLevelGen();
    RegisterMainCityClick();
}
