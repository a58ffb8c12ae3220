/*
 * Serves Lua modules out of memory, filled by one asynchronous catalog load. Create installs the
 * source right away, assets enter the map as they arrive, and the completion records a failure if
 * there was one and then tells the caller. Until that completion, a lookup can miss a module that
 * is still on its way.
 */
#include "shell/script/rel_lua_file_cache.h"

#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

std::shared_ptr<RelLuaFileCache> RelLuaFileCache::Create(std::string diskPath, ACTION callback) {
    std::shared_ptr<RelLuaFileCache> self(new RelLuaFileCache(std::move(diskPath)));
    // The load's handlers hold the cache weakly, so a pending load does not keep a dropped cache
    // alive.
    std::weak_ptr<RelLuaFileCache> weak = self;
    auto* catalog = engine::catalog::AssetCatalog::Current();
    if (catalog) {
        auto h = catalog->LoadAssetsAsync({kLabel}, [weak](engine::Object* asset) {
            auto me = weak.lock();
            if (!me || !asset) return;
            // emplace keeps the first of two assets with one name.
            me->cache.emplace(asset->Name(),
                              engine::Ref<engine::TextAsset>(dynamic_cast<engine::TextAsset*>(asset)));
        });
        // The callback runs even when the cache is gone by then; just the failure record needs it.
        h.Completed([weak, callback](engine::catalog::AsyncOperationHandle done) {
            if (auto me = weak.lock(); me && done.Status() != engine::catalog::AsyncStatus::Succeeded) {
                auto* current = engine::catalog::AssetCatalog::Current();
                const auto* locator = current ? current->locator() : nullptr;
                // Whether the label can be located tells a failed load of known content from a
                // catalog that does not list it.
                bool known = locator && !locator->Locate(kLabel).empty();
                me->failure_ = LoadFailure{done.Error().empty() ? "the load failed" : done.Error(), known};
            }
            InvokeIfSet(callback);
        });
    } else {
        engine::log::Error("RelLuaFileCache: no asset catalog; no release scripts");
        self->failure_ = LoadFailure{"there is no asset catalog", false};
        // The boot waits for this completion; it comes on the next frame as a load's would.
        if (auto* e = engine::Engine::Current(); e && callback) e->mainThread().Post(callback);
    }
    self->InstallAsLoader();
    return self;
}

std::optional<ITextFileCache::Bytes> RelLuaFileCache::LoadFileContent(const std::string& name) {
    auto it = cache.find(name);
    if (it == cache.end()) return std::nullopt;
    engine::TextAsset* asset = it->second.Get();
    // Null here means the entry's asset was not a text asset.
    if (!asset) return std::nullopt;
    auto bytes = asset->bytes();
    return Bytes(bytes.begin(), bytes.end());
}

void RelLuaFileCache::Close() {
    m_DiskPath.clear();
    UninstallAsLoader();
}
