/*
 * Defines the channel code from the build setting, as a string.
 */
#include "shell/script/game_const.h"

#ifndef VOK_CHANNEL_ID
#error "VOK_CHANNEL_ID is set by the build (CMake cache variable VOK_CHANNEL_ID)"
#endif

const std::string GameConst::CHANNEL_ID = VOK_CHANNEL_ID;
