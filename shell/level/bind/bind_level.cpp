/*
 * Publishes the level classes to scripts and the reflection registry, with one chained description
 * per class. RegisterShellLevel is the entry: it first has the engine register its core, physics
 * and render types, then leaves when LevelObj is already known, and otherwise runs the three
 * helpers. The quoted names are what scripts and scene files use, so changing one breaks them even
 * though the C++ still compiles.
 */
#include "shell/level/bind/bind_level.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/physics/bind/bind_physics.h"
#include "engine/physics/collider.h"
#include "engine/render/bind/bind_render.h"
#include "engine/render/shader.h"
#include "shell/level/level_gen.h"
#include "shell/level/level_obj.h"
#include "shell/level/main_city_click.h"

namespace {

// Besides methods, scripts get two kinds of data here. Static entries take the address of a class
// variable shared by every level object; LevelObj::time, for one, is also the wait that ends
// LevelGen's spawn run. Field entries are pointers to members, so ObjId or boundSize belongs to a
// single object.
void RegisterLevelObj() {
    using S = LevelObj::LevelObjState;
    // Doc and Params stand right after the member they speak of, so move them together with it;
    // the first Doc, ahead of the methods, is about the class. Methods are bound by plain address,
    // so giving one an overload makes that address ambiguous until a cast picks a version.
    engine::lua::Class<LevelObj, engine::Behaviour>("LevelObj")
        .PrebuiltMembers()
        .Doc("One object of a level's heap: a state machine advanced every physics step.")
        .Method("Init", &LevelObj::Init)
        .Doc("Grows the object in from InitSize over LevelObj.time.")
        .Method("DaLuan", &LevelObj::DaLuan)
        .Doc("Starts the shuffle when the object waits in the heap.")
        .Method("Select", &LevelObj::Select)
        .Method("Idle", &LevelObj::Idle)
        .Doc("Turns the object into a wandering figure.")
        .Method("FlyToPos", &LevelObj::FlyToPos)
        .Params({"target"})
        .Doc("Flies up above the slot at target, upright and shrinking, then drops into it.")
        .Method("MoveToPos", &LevelObj::MoveToPos)
        .Params({"target", "dur"})
        .Doc("A straight move; dur becomes the shared moveToPosTime.")
        .Method("ChangeMaterial", &LevelObj::ChangeMaterial)
        .Params({"go"})
        .Doc("Shows the highlight materials; go is not used.")
        .Method("ResetMaterial", &LevelObj::ResetMaterial)
        .Params({"go"})
        .Doc("Restores the materials from before the first highlight; go is not used.")
        .Property("State", &LevelObj::State)
        .Doc("The state of the state machine, a LevelObj.LevelObjState.")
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
    // Idel is the spelling on both sides, while the method is bound as Idle, so a script comparing
    // State has to write Idel. The rows are typed by hand: an enumerator added to LevelObjState
    // gets no name here until it has a row of its own.
    engine::lua::Enum<S>("LevelObj.LevelObjState",
                         {{"Init", S::Init},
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
                          {"None", S::None}},
                         "The states of a level object; also reachable as LevelObjState.");
    // The short name is an alias of the same enum type, so there is no second table of states to
    // keep in step.
    engine::reflect::Registry::Global().EnumAlias<S>("LevelObjState");
}

void RegisterLevelGen() {
    // A member function pointer carries no default arguments, so the empty callback that Gen's
    // declaration allows is restated through Defaults; the two have to agree. SelectGameObject and
    // selectGameObject differ only in the case of one letter: the property runs
    // SetSelectGameObject, the field writes the handle directly. Instance is a class variable, so
    // scripts can reach the current generator without already holding one.
    engine::lua::Class<LevelGen, engine::Behaviour>("LevelGen")
        .PrebuiltMembers()
        .Doc("The level's generator: spawning, shuffling, releasing and picking the heap.")
        .Method("Gen", &LevelGen::Gen, engine::reflect::Defaults(ACTION()))
        .Params({"genData", "ObjId", "OnGen", "isGuide", "callback"})
        .Doc("Spawns one object per physics step, the last entry first; callback after LevelObj.time.")
        .Method("Del", &LevelGen::Del)
        .Params({"go"})
        .Method("ClearnGen", &LevelGen::ClearnGen)
        .Doc("Releases every object spawned since the last clear.")
        .Method("Destroy", &LevelGen::Destroy)
        .Doc("Clears LevelGen.Instance, then releases every spawned object.")
        .Method("DaLuan", &LevelGen::DaLuan)
        .Doc("Shuffles the objects waiting in the heap.")
        .Method("BeginCheck", &LevelGen::BeginCheck)
        .Params({"OnClick"})
        .Doc("Picking on: OnClick gets the ObjId of each object picked and released.")
        .Method("EndCheck", &LevelGen::EndCheck)
        .Method("Check", &LevelGen::Check)
        .Doc("One picking pass.")
        .Method("LateUpdate", &LevelGen::LateUpdate)
        .Doc("The step the engine runs after every frame update: one picking pass (Check).")
        .Method("GetFirstPickGameObject", &LevelGen::GetFirstPickGameObject)
        .Params({"position"})
        .Doc("The first user-interface element under the screen point position, or nil.")
        .Method("DisClick", &LevelGen::DisClick)
        .Params({"go"})
        .Method("EnClick", &LevelGen::EnClick)
        .Params({"go"})
        .Method("FlyToPos", &LevelGen::FlyToPos)
        .Params({"go", "target"})
        .Method("MoveToPos", &LevelGen::MoveToPos)
        .Params({"go", "target", "dur"})
        .Property("SelectGameObject", &LevelGen::SelectGameObject, &LevelGen::SetSelectGameObject)
        .Doc("The selection; setting it highlights (and lifts a waiting object).")
        .Static("Instance", &LevelGen::Instance)
        .Field("genPos", &LevelGen::genPos)
        .Field("CheckBox", &LevelGen::CheckBox)
        .Field("layerMask", &LevelGen::layerMask)
        .Field("raycastlayer", &LevelGen::raycastlayer)
        .Field("IgnoreLayer", &LevelGen::IgnoreLayer)
        .Field("selectShader", &LevelGen::selectShader)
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

// Instance and layerMask share their names with LevelGen's but are separate variables, so setting
// the mask of one picker leaves the other unchanged.
void RegisterMainCityClick() {
    engine::lua::Class<MainCityClick, engine::Behaviour>("MainCityClick")
        .Doc("Tap picking in the main city: the tapped collider's object on each release.")
        .Method("BeginCheck", &MainCityClick::BeginCheck)
        .Params({"OnClick"})
        .Method("EndCheck", &MainCityClick::EndCheck)
        .Static("Instance", &MainCityClick::Instance)
        .Field("layerMask", &MainCityClick::layerMask);
}

}  // namespace

void RegisterShellLevel() {
    // The engine registrations run on each call, ahead of the guard below, so they have to put up
    // with being repeated.
    engine::lua::RegisterEngineCore();
    engine::lua::RegisterEnginePhysics();  // the play-area volumes
    engine::lua::RegisterEngineRender();   // the highlight shader
    // LevelObj stands for the whole group: once it is registered the other two are taken as done,
    // so registering it alone elsewhere would leave LevelGen and MainCityClick out.
    if (engine::reflect::Registry::Global().Has<LevelObj>()) return;
    RegisterLevelObj();
    RegisterLevelGen();
    RegisterMainCityClick();
}
