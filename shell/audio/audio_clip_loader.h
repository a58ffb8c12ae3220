// How the audio player gets its clips: by asset key, asynchronously. The asset catalog is the loader
// of a real run; tests put their own in its place to decide when, and in what order, loads complete.
#pragma once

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

// The loader that reads clips from the asset catalog.
AudioClipLoader CatalogClipLoader();
