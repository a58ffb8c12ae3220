// The kinds of pointer event the input manager reports; scripts pass them by number.
#pragma once

#include <cstdint>

enum class InputEventEnum : std::int32_t {
    Click = 0,
    Down = 1,
    Up = 2,
    BegingDrag = 3,
    Drag = 4,
    EndDrag = 5,
    LongPress = 6,
    LongPressCancel = 7,
    Max = 8,
};
