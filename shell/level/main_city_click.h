// MainCityClick: tap picking in the main-city scene. While a script's callback is set, each pointer
// release casts one ray from the main camera through the pointer and hands the scene object of the
// collider it hits (the collider's own object, not the body above it) to the callback. The user
// interface is not consulted: a release over a panel still reports the building behind it.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "shell/script/callbacks.h"

class MainCityClick : public engine::Behaviour {
public:
    int layerMask = 0;  // the layer "Default", set when the component is created
    // The last one created. A weak handle: it reads as nothing once its component is gone.
    static inline engine::Ref<MainCityClick> Instance;

    // Picking on (or a new callback) and off.
    void BeginCheck(ACTION_GAMEOBJECT OnClick);
    void EndCheck();

    void Awake() override;
    void Update() override;

private:
    ACTION_GAMEOBJECT OnClick;
};
