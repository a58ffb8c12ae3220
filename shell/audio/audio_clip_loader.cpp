#include "shell/audio/audio_clip_loader.h"

#include <map>
#include <memory>
#include <system_error>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

AudioClipLoader CatalogClipLoader() {
    // Until the asset catalog is part of the engine, every load fails the way a missing asset does.
    return [](const std::string& key, AudioClipDone done) {
        engine::log::Error("AudioPlayer: no asset catalog to load \"" + key + "\" from");
        if (done) done(nullptr);
    };
}

namespace {

// Keys come from scripts: one that climbs out of the folder must not read files elsewhere.
bool StaysInside(const std::filesystem::path& key) {
    if (key.empty() || key.is_absolute() || key.has_root_name()) return false;
    for (const auto& part : key)
        if (part == "..") return false;
    return true;
}

}  // namespace

AudioClipLoader FolderClipLoader(std::filesystem::path root) {
    auto cache = std::make_shared<std::map<std::string, std::unique_ptr<engine::AudioClip>>>();
    return [root = std::move(root), cache](const std::string& key, AudioClipDone done) {
        engine::AudioClip* clip = nullptr;
        if (auto it = cache->find(key); it != cache->end()) {
            clip = it->second.get();
        } else if (!StaysInside(key)) {
            engine::log::Error("AudioPlayer: refused the clip key \"" + key + "\"");
        } else {
            bool found = false;
            for (const char* ext : {".ogg", ".wav"}) {
                std::filesystem::path file = root / (key + ext);
                std::error_code ec;
                if (!std::filesystem::is_regular_file(file, ec)) continue;
                found = true;
                try {
                    auto loaded = engine::AudioClip::Load(file);
                    loaded->SetName(key);
                    clip = loaded.get();
                    (*cache)[key] = std::move(loaded);
                } catch (const engine::AudioError& e) {
                    engine::log::Error(std::string("AudioPlayer: ") + e.what());
                }
                break;
            }
            if (!found) engine::log::Error("AudioPlayer: no clip \"" + key + "\" under " + root.string());
        }
        if (done) done(clip);
    };
}
