// Layer names and masks. The built-in names are "Default" (0), "TransparentFX" (1),
// "Ignore Raycast" (2), "Water" (4) and "UI" (5); content may name the others.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    Layers();
    // The layer's number, or -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    // Mask with the bits of the named layers; unknown names add nothing.
    std::uint32_t GetMask(std::initializer_list<std::string_view> names) const;
    void Define(int layer, std::string name);

    static constexpr int kCount = 32;

private:
    std::array<std::string, kCount> names_;
};

}  // namespace engine
