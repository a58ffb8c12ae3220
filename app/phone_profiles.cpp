#include "app/phone_profiles.h"

#include <algorithm>
#include <array>

namespace {

// Status bars, notches and gesture bars measured on the phones' own pixels, then scaled with the screen.
constexpr std::array<PhoneProfile, 6> kProfiles{{
    {"classic", 432, 768, 0, 0, 432, 768},     // 16:9, 1080x1920, no cutout
    {"compact", 360, 640, 0, 0, 360, 640},     // 16:9, 720x1280 at 50 %, no cutout
    {"notch", 432, 936, 0, 16, 432, 888},      // 19.5:9, 1080x2340: notch 80 px, gesture bar 40 px
    {"punch-hole", 432, 960, 0, 0, 432, 932},  // 20:9, 1080x2400: status bar with a camera hole, 70 px
    {"home-bar", 468, 1013, 0, 41, 468, 916},  // 19.5:9, 1170x2532: notch 141 px, home indicator 102 px
    {"tablet", 614, 819, 0, 0, 614, 795},      // 4:3, 1536x2048: status bar 60 px
}};

}  // namespace

std::span<const PhoneProfile> PhoneProfiles() {
    return kProfiles;
}

const PhoneProfile* FindPhoneProfile(std::string_view name) {
    const auto it = std::find_if(kProfiles.begin(), kProfiles.end(),
                                 [name](const PhoneProfile& p) { return p.name == name; });
    return it == kProfiles.end() ? nullptr : &*it;
}
