// Content made by code at pack time: nothing of it is downloaded or committed as a binary. The content
// description names these with "generate" instead of "file".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// "figure.gltf": a figure of eleven joints (Hips, Spine, Head, ArmL/R, ForearmL/R, LegL/R, ShinL/R) under
// a node "Figure", its box-built body skinned to them, with the clips "idle" (2 s), "walk" (1 s) and
// "kick" (0.8 s). Embedded buffer, so one file. About 1.8 tall with its feet on the origin; `scale` sizes
// the whole of it (its clips too), `centred` puts the middle of its bounds on the origin instead.
std::vector<std::uint8_t> FigureGltf(float scale = 1, bool centred = false);
// "figure_controller.json": states idle, walk and kick of the figure's clips (address "models/figure");
// triggers "idle", "walk" and "kick" from any state, and back to idle when the kick ends.
std::string FigureController(const std::string& model = "models/figure");

// "level_figure.gltf" and "level_figure_controller.json": the same figure at 0.75 of the size, centred, as
// a level object among the others of about one unit (address "models/level_figure").
inline constexpr float kLevelFigureScale = 0.75f;
// "flag.json": a 2D skeleton, a pole with a three-part cloth and a blinking star, looping "wave" (1 s);
// its texture is "flag.png" (address "textures/flag").
std::string FlagSkeleton();
std::vector<std::uint8_t> FlagTexturePng();

// The user-interface pictures (PNG): "ui_button.png", "ui_button_round.png", "ui_panel.png" and
// "ui_bar.png", white so that an image's colour tints them, and the icons "icon_coin.png", "icon_star.png",
// "icon_shuffle.png", "icon_profile.png", "icon_sound.png", "icon_clock.png", "icon_lock.png",
// "icon_pointer.png", "icon_back.png" and "icon_play.png" (128 x 128).
std::vector<std::string> PictureNames();
std::optional<std::vector<std::uint8_t>> PicturePng(std::string_view name);

// The synthesised sounds (16-bit mono WAV): the effects "pick.wav", "clear.wav", "win.wav" and "lose.wav",
// and "level_bgm.wav", eight beats of music that loop without a seam.
std::vector<std::string> SoundNames();
std::optional<std::vector<std::uint8_t>> SoundWav(std::string_view name);

// The names above and their bytes.
std::vector<std::string> GeneratedNames();
std::optional<std::vector<std::uint8_t>> Generate(std::string_view name);

}  // namespace demo
