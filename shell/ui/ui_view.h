// UIView: a passive description of a user-interface view, filled in the scene and read by the
// scripts: its path, whether it is a panel, and named references to its objects.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

class UIWeight {
public:
    std::string name;
    engine::Ref<engine::Object> obj;
};

class UIView : public engine::Behaviour {
public:
    std::string path;
    bool isPanel = false;
    std::vector<UIWeight> weightAry;
};
