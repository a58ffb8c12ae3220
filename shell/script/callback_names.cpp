/*
 * Gives the callback aliases readable names in the type registry.
 */
#include "shell/script/callback_names.h"

#include "engine/reflect/registry.h"
#include "shell/script/callbacks.h"

void RegisterCallbackTypeNames() {
    auto& r = engine::reflect::Registry::Global();
    // The registry is keyed by C++ type, and the aliases stay apart because their signatures
    // differ; a new alias repeating a signature would be the same type.
    r.NameType<ACTION>("ACTION");
    r.NameType<ACTION_FLOAT>("ACTION_FLOAT");
    r.NameType<ACTION_BOOL>("ACTION_BOOL");
    r.NameType<ACTION_INT>("ACTION_INT");
    r.NameType<ACTION_VECTOR3>("ACTION_VECTOR3");
    r.NameType<ACTION_STRING>("ACTION_STRING");
    r.NameType<ACTION_GAMEOBJECT>("ACTION_GAMEOBJECT");
    r.NameType<ACTION_GAMEOBJECT2>("ACTION_GAMEOBJECT2");
    r.NameType<ACTION_STRING_FLOAT>("ACTION_STRING_FLOAT");
    r.NameType<ACTION_SYSOBJECT>("ACTION_SYSOBJECT");
    r.NameType<ACTION_ENGINEOBJECT>("ACTION_ENGINEOBJECT");
}
