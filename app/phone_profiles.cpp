#include "app/phone_profiles.h"

#include <algorithm>
#include <array>

namespace {

// Status bars, notches and gesture bars measured on the phones' own pixels, then scaled by 0.4.
constexpr std::array<PhoneProfile, 6> kProfiles{{
    {"classic", "16:9, 1080x1920, no cutout", 432, 768, 0, 0, 432, 768},
    {"compact", "16:9, 720x1280 at 50 %, no cutout", 360, 640, 0, 0, 360, 640},
    {"notch", "19.5:9, 1080x2340, a notch (80 px) and a gesture bar (40 px)", 432, 936, 0, 16, 432, 888},
    {"punch-hole", "20:9, 1080x2400, a camera hole in the status bar (70 px)", 432, 960, 0, 0, 432, 932},
    {"home-bar", "19.5:9, 1170x2532, a notch (141 px) and a home indicator (102 px)", 468, 1013, 0, 41, 468,
     916},
    {"tablet", "4:3, 1536x2048, a status bar (60 px)", 614, 819, 0, 0, 614, 795},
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
