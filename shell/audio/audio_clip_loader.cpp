#include "shell/audio/audio_clip_loader.h"

#include "engine/core/log.h"

AudioClipLoader CatalogClipLoader() {
    // Until the asset catalog is part of the engine, every load fails the way a missing asset does.
    return [](const std::string& key, AudioClipDone done) {
        engine::log::Error("AudioPlayer: no asset catalog to load \"" + key + "\" from");
        if (done) done(nullptr);
    };
}
