#include "shell/audio/audio_clip_loader.h"

#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/catalog/catalog.h"
#include "engine/core/log.h"

namespace {

// The clips one catalog loader has asked for, by key. Each key has one catalog operation, shared by every
// request for it; the operation holds the clip in the catalog, so it is kept until the loader goes.
struct CatalogClips {
    struct Entry {
        engine::catalog::AssetCatalog* catalog = nullptr;
        engine::catalog::AsyncOperationHandle handle;
        std::vector<AudioClipDone> waiting;  // requests made while the load runs
    };
    std::map<std::string, Entry> entries;

    CatalogClips() = default;
    CatalogClips(const CatalogClips&) = delete;
    CatalogClips& operator=(const CatalogClips&) = delete;
    ~CatalogClips() {
        for (auto& [key, entry] : entries) entry.handle.Release();
    }
};

void Finished(const std::weak_ptr<CatalogClips>& weak, const std::string& key,
              const engine::catalog::AsyncOperationHandle& h) {
    auto clips = weak.lock();
    if (!clips) return;
    auto it = clips->entries.find(key);
    if (it == clips->entries.end() || !(it->second.handle == h)) return;
    auto waiting = std::move(it->second.waiting);
    auto* clip = h.Result<engine::AudioClip>();
    if (!clip) {
        // The catalog has logged a failed load itself; a key of another type it has not.
        if (h.Status() == engine::catalog::AsyncStatus::Succeeded)
            engine::log::Error("AudioPlayer: \"" + key + "\" is not an audio clip");
        // Not kept, so that a later request tries again: the content may be there by then.
        h.Release();
        clips->entries.erase(it);
    }
    // Last: a waiter may ask the loader for more.
    for (auto& done : waiting)
        if (done) done(clip);
}

}  // namespace

AudioClipLoader CatalogClipLoader() {
    auto clips = std::make_shared<CatalogClips>();
    return [clips](const std::string& key, AudioClipDone done) {
        auto* catalog = engine::catalog::AssetCatalog::Current();
        if (!catalog) {
            engine::log::Error("AudioPlayer: no asset catalog to load \"" + key + "\" from");
            if (done) done(nullptr);
            return;
        }
        if (auto it = clips->entries.find(key); it != clips->entries.end()) {
            auto& entry = it->second;
            if (entry.catalog == catalog && !entry.handle.IsDone()) {
                entry.waiting.push_back(std::move(done));
                return;
            }
            if (entry.catalog == catalog) {
                if (auto* clip = entry.handle.Result<engine::AudioClip>()) {
                    if (done) done(clip);
                    return;
                }
            }
            // The clip went with the catalog that loaded it: the current one loads it anew.
            entry.handle.Release();
            clips->entries.erase(it);
        }
        auto& entry = clips->entries[key];
        entry.catalog = catalog;
        entry.handle = catalog->LoadAssetAsync(key);
        entry.waiting.push_back(std::move(done));
        std::weak_ptr<CatalogClips> weak = clips;
        entry.handle.Completed(
            [weak, key](engine::catalog::AsyncOperationHandle h) { Finished(weak, key, h); });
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
