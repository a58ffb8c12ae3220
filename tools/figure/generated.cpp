/*
 * Maps the names of generated content to the code that makes their bytes. GeneratedNames lists the
 * names and Generate resolves one, trying the fixed names first, then the pictures, then the
 * sounds.
 */
#include "tools/figure/generated.h"

namespace demo {
namespace {
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}
}  // namespace

std::vector<std::string> GeneratedNames() {
    // A name added here needs its branch in Generate, as main dereferences the result unchecked.
    std::vector<std::string> names = {"figure.gltf",       "figure_controller.json",
                                      "level_figure.gltf", "level_figure_controller.json",
                                      "flag.json",         "flag.png"};
    for (auto& more : {PictureNames(), SoundNames()}) names.insert(names.end(), more.begin(), more.end());
    return names;
}

std::optional<std::vector<std::uint8_t>> Generate(std::string_view name) {
    if (name == "figure.gltf") return FigureGltf();
    if (name == "figure_controller.json") return Bytes(FigureController());
    if (name == "level_figure.gltf") return FigureGltf(kLevelFigureScale, true);
    if (name == "level_figure_controller.json") return Bytes(FigureController("models/level_figure"));
    if (name == "flag.json") return Bytes(FlagSkeleton());
    if (name == "flag.png") return FlagTexturePng();
    if (auto png = PicturePng(name)) return png;
    // The last resort, so a name nobody knows comes back as nullopt.
    return SoundWav(name);
}

}  // namespace demo
