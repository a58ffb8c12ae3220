/*
 * Publishes the audio component to scripts as a class with playback methods, two volume properties
 * and a static instance. The engine's core types go in first, then a registry check ends a
 * repeated call before the class is declared again.
 */
#include "shell/audio/bind/bind_audio.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/audio/audio_player.h"

void RegisterShellAudio() {
    engine::lua::RegisterEngineCore();
    // Needed because more than one registration calls this one: RegisterShellBoot does so itself,
    // even after RegisterShellBindings has. The second call finds the type and returns.
    if (engine::reflect::Registry::Global().Has<AudioPlayer>()) return;

    // Each Params and Doc describes the entry just before it, so keep them together when adding a
    // member. Defaults(false) fills PlayEffect's last parameter, loop.
    engine::lua::Class<AudioPlayer, engine::Behaviour>("AudioPlayer")
        .PrebuiltMembers()
        .Doc("Background music and pooled sound effects, with the two volumes kept in the settings store.")
        .Method("Init", &AudioPlayer::Init)
        .Doc("Reads the stored volumes; the boot calls it.")
        .Method("PlayBGM", &AudioPlayer::PlayBGM)
        .Params({"clip"})
        .Doc("Loops the music of the clip key in place of what plays.")
        .Method("PlayEffect", &AudioPlayer::PlayEffect, engine::reflect::Defaults(false))
        .Params({"clip", "loop"})
        .Doc("Plays the sound effect of the clip key and returns its number (never 0).")
        .Method("StopEffect", &AudioPlayer::StopEffect)
        .Params({"id"})
        .Method("QuietEffect", &AudioPlayer::QuietEffect)
        .Params({"id"})
        .Doc("Mutes the effect of that number, which goes on playing.")
        .Method("UnQuietEffect", &AudioPlayer::UnQuietEffect)
        .Params({"id"})
        .Method("StopAllEffect", &AudioPlayer::StopAllEffect)
        .Property("BgmVolume", &AudioPlayer::BgmVolume, &AudioPlayer::SetBgmVolume)
        .Doc("The music's volume, 0 to 1, stored as \"bgmVolume\".")
        .Property("EffectVolume", &AudioPlayer::EffectVolume, &AudioPlayer::SetEffectVolume)
        .Doc("The effects' volume, 0 to 1, stored as \"effectVolume\".")
        .Static("Instance", &AudioPlayer::Instance);
}
