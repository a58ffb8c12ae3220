/*
 * Plays one looping music track and any number of numbered sound effects, starting each when its
 * clip has loaded. A play request prepares its state first and then calls Load, because a loader
 * may complete within the call. Effects move between two containers: PlayEffect takes a source
 * from the pool and registers it under a new number, and Stop puts it back. Completions and timers
 * carry the number or key of their request, so one that arrives late finds no match and does
 * nothing.
 */
#include "shell/audio/audio_player.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace {

// Names of the saved settings; under a changed name Init would not find the player's stored volume
// and would fall back to 1.0.
constexpr const char* kBgmVolumeKey = "bgmVolume";
constexpr const char* kEffectVolumeKey = "effectVolume";
// How long a one-shot effect keeps its source past the end of its clip.
constexpr float kStopMargin = 0.5f;

// Without an open settings store the value is simply not saved; the caller has already updated its
// own field.
void Persist(const char* key, float value) {
    if (auto* prefs = engine::Prefs::Current()) prefs->SetFloat(key, value);
}

}  // namespace

AudioPlayer::AudioPlayer() = default;

// Instance is cleared only if it still points here, since another player's Init may have replaced
// it.
AudioPlayer::~AudioPlayer() {
    if (Instance == this) Instance = nullptr;
}

// The flag makes a second call harmless, which matters because Start, PlayBGM and PlayEffect all
// call this. Without it each call would add another music source and read the volumes again.
void AudioPlayer::Init() {
    if (init) return;
    init = true;
    engine::DontDestroyOnLoad(gameObject());
    Instance = this;
    if (auto* prefs = engine::Prefs::Current()) {
        bgmVolume = prefs->GetFloat(kBgmVolumeKey, 1.0f);
        effectVolume = prefs->GetFloat(kEffectVolumeKey, 1.0f);
    } else {
        engine::log::Warning("AudioPlayer: no settings store is open; volume changes last for this run only");
    }
    // The music has a source of its own that never enters the effect pool, so stopping all effects
    // cannot silence it.
    bgm = gameObject()->AddComponent<engine::AudioSource>();
}

void AudioPlayer::Start() {
    Init();
}

void AudioPlayer::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void AudioPlayer::SetBgmVolume(float value) {
    bgmVolume = value;
    Persist(kBgmVolumeKey, value);
    if (auto* source = bgm.Get()) source->SetVolume(value);
}

void AudioPlayer::SetEffectVolume(float value) {
    effectVolume = value;
    Persist(kEffectVolumeKey, value);
    for (auto& [number, ref] : playingEffects)
        if (auto* source = ref.Get()) source->SetVolume(value);
}

// Completes `done` with null when there is no loader, so callers handle that like a failed load.
// `done` must be callable, as it is not checked here.
void AudioPlayer::Load(const std::string& key, AudioClipDone done) {
    if (clipLoader) {
        clipLoader(key, std::move(done));
    } else {
        engine::log::Error("AudioPlayer: no clip loader for \"" + key + "\"");
        done(nullptr);
    }
}

void AudioPlayer::PlayBGM(const std::string& clip) {
    // A request before Init would find no music source; setting up here is what Init would do anyway.
    Init();
    if (auto* source = bgm.Get()) {
        source->SetLoop(true);
        source->SetVolume(bgmVolume);
    }
    // Set before Load, since the completion compares against it and may run within the call. If
    // "a" is requested and then "b", a late "a" finds "b" here and is dropped. Music already
    // playing goes on until the new clip arrives.
    cacheClip = clip;
    // The player may be gone when a load completes; the weak handle notices.
    engine::Ref<AudioPlayer> self(this);
    Load(clip, [self, clip](engine::AudioClip* loaded) {
        AudioPlayer* player = self.Get();
        if (!player || player->cacheClip != clip) return;
        if (auto* source = player->bgm.Get()) {
            source->SetClip(loaded);
            source->Play();
        }
    });
}

// Takes the source that has been idle longest, discarding references whose source no longer
// exists, and adds a new source once the pool is empty.
engine::AudioSource* AudioPlayer::GetEffect() {
    while (!effects.empty()) {
        engine::Ref<engine::AudioSource> ref = effects.front();
        effects.pop_front();
        if (auto* source = ref.Get()) return source;
    }
    return gameObject()->AddComponent<engine::AudioSource>();
}

std::uint32_t AudioPlayer::PlayEffect(const std::string& clip, bool loop) {
    Init();
    engine::AudioSource* source = GetEffect();
    source->SetLoop(loop);
    source->SetVolume(effectVolume);
    const std::uint32_t number = ++id;
    // Registered before Load because OnEffectLoaded looks the number up, possibly before this
    // method returns. If the load fails within the call, the number returned is already stopped.
    playingEffects[number] = engine::Ref<engine::AudioSource>(source);
    engine::Ref<AudioPlayer> self(this);
    Load(clip, [self, number, loop, clip](engine::AudioClip* loaded) {
        if (AudioPlayer* player = self.Get()) player->OnEffectLoaded(number, loop, clip, loaded);
    });
    return number;
}

void AudioPlayer::OnEffectLoaded(std::uint32_t number, bool loop, const std::string& key,
                                 engine::AudioClip* clip) {
    // Stopped while loading: the source may already serve another effect, so it is not touched.
    auto it = playingEffects.find(number);
    if (it == playingEffects.end()) return;
    engine::AudioSource* source = it->second.Get();
    if (!source || !clip) {
        // A failed load would otherwise hold its source, silent, until someone stops the number, and
        // a one-shot effect has no clip length to time its own stop from.
        if (!clip)
            engine::log::Warning("AudioPlayer: effect " + std::to_string(number) + " (\"" + key +
                                 "\") did not load; its source goes back to the pool");
        Stop(number);
        return;
    }
    source->SetClip(clip);
    source->Play();
    // A clip of 2.0 seconds is stopped after 2.5; a looping effect gets no timer and plays until
    // it is stopped by number or with all the others.
    if (!loop) Stop(number, clip->length() + kStopMargin);
}

// A positive delay only starts a timer, which calls back here with no delay. Numbers are not
// reused, so if effect 7 is stopped early its timer later finds no entry and cannot cut off the
// effect that now has the source.
void AudioPlayer::Stop(std::uint32_t number, float delay) {
    if (delay > 0.0f) {
        StartCoroutine(StopAfter(number, delay));
        return;
    }
    auto it = playingEffects.find(number);
    if (it == playingEffects.end()) return;
    // Copied first, because erasing the entry destroys the reference it holds.
    engine::Ref<engine::AudioSource> ref = it->second;
    playingEffects.erase(it);
    if (auto* source = ref.Get()) {
        source->Stop();
        effects.push_back(ref);
    }
}

engine::Co AudioPlayer::StopAfter(std::uint32_t number, float delay) {
    co_await engine::WaitSeconds(delay);
    Stop(number);
}

void AudioPlayer::StopEffect(std::uint32_t effectId) {
    Stop(effectId);
}

void AudioPlayer::StopAllEffect() {
    for (auto& [number, ref] : playingEffects) {
        if (auto* source = ref.Get()) {
            source->Stop();
            effects.push_back(ref);
        }
    }
    // Cleared after the loop, as erasing inside it would invalidate the iteration. Loads and
    // timers still pending then find no entry for their numbers.
    playingEffects.clear();
}

// The entry stays registered while paused, so its source is not handed to another effect.
void AudioPlayer::QuietEffect(std::uint32_t effectId) {
    auto it = playingEffects.find(effectId);
    if (it == playingEffects.end()) return;
    if (auto* source = it->second.Get()) source->Pause();
}

void AudioPlayer::UnQuietEffect(std::uint32_t effectId) {
    auto it = playingEffects.find(effectId);
    if (it == playingEffects.end()) return;
    if (auto* source = it->second.Get()) source->UnPause();
}
