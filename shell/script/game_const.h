// GameConst: the build constants the shell hands to the scripts (through RuntimeContext).
#pragma once

#include <string>

class GameConst {
public:
    GameConst() = delete;

    static inline const std::string Name = "Vok";
    // The distribution-channel code, two lower-case letters; the build setting VOK_CHANNEL_ID.
    static const std::string CHANNEL_ID;
    static inline const std::string DefaultAppVersion = "1.0.0";
};
