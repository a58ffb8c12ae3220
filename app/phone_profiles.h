// Phone profiles: a few common shapes of phone screen for desktop runs (--profile NAME). Each gives the
// window's size, the safe area that its notch, camera hole or system bars leave, and the pointer as one
// finger. Sizes are 40 % of the phone's pixels as the default window is (the small phone's, 50 %), so
// that the window fits a desktop screen and the layout sees the phone's proportions.
#pragma once

#include <span>
#include <string_view>

struct PhoneProfile {
    std::string_view name;
    int width;
    int height;
    // Pixels, y from the bottom edge, as --safe-area takes them.
    int safeX, safeY, safeWidth, safeHeight;
};

std::span<const PhoneProfile> PhoneProfiles();
// Null for a name that no profile has.
const PhoneProfile* FindPhoneProfile(std::string_view name);
