// How the audio player gets its clips: by asset key, asynchronously. The asset catalog is the loader
// of a real run; tests put their own in its place to decide when, and in what order, loads complete.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace engine {
class AudioClip;
}

// Completion of one load, on the main thread: the clip, or null when the load failed. A loaded clip
// stays loaded for the rest of the run.
using AudioClipDone = std::function<void(engine::AudioClip* clip)>;
// Starts loading the clip of `key`; `done` runs once, possibly within the call.
using AudioClipLoader = std::function<void(const std::string& key, AudioClipDone done)>;

// The loader that reads clips from the asset catalog current at each request (its media types must be
// registered). Each key is loaded once; the loader holds every clip it delivered in the catalog until
// the loader itself goes. A failed load is not remembered, so a later request tries again. Without a
// catalog a load fails, logged, within the call. Requests still loading when their catalog is destroyed
// never complete: the catalog drops pending completions.
AudioClipLoader CatalogClipLoader();

// A loader for development runs without bundles: the key "sound/bgm" names <root>/sound/bgm.ogg (or
// .wav). Loads complete within the call; each clip is decoded once and kept for the loader's life.
// Keys that would leave `root` (absolute, or with a ".." part) fail like a missing file.
AudioClipLoader FolderClipLoader(std::filesystem::path root);
