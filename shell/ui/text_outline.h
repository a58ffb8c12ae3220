// TextOutline: turns on an outline of width 0.5 on the text of its object, once at start.
#pragma once

#include "engine/core/behaviour.h"

class TextOutline : public engine::Behaviour {
public:
    void Start() override;
};
