#include "shell/audio/bind/bind_audio.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/audio/audio_player.h"

void RegisterShellAudio() {
    engine::lua::RegisterEngineCore();
    if (engine::reflect::Registry::Global().Has<AudioPlayer>()) return;

    engine::lua::Class<AudioPlayer, engine::Behaviour>("AudioPlayer")
        .Method("Init", &AudioPlayer::Init)
        .Method("PlayBGM", &AudioPlayer::PlayBGM)
        .Method("PlayEffect", &AudioPlayer::PlayEffect, engine::reflect::Defaults(false))
        .Method("StopEffect", &AudioPlayer::StopEffect)
        .Method("QuietEffect", &AudioPlayer::QuietEffect)
        .Method("UnQuietEffect", &AudioPlayer::UnQuietEffect)
        .Method("StopAllEffect", &AudioPlayer::StopAllEffect)
        .Property("BgmVolume", &AudioPlayer::BgmVolume, &AudioPlayer::SetBgmVolume)
        .Property("EffectVolume", &AudioPlayer::EffectVolume, &AudioPlayer::SetEffectVolume)
        .Static("Instance", &AudioPlayer::Instance);
}
