// The release Lua source: the text assets under the label "Lua", loaded once through the asset catalog and
// kept for the whole run, so that every later require is a lookup in memory. A module is the asset of
// exactly that name ("GameMgr", "ui.panel.main"), with no mapping of dots or slashes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/catalog/text_asset.h"
#include "engine/core/object.h"
#include "shell/script/callbacks.h"
#include "shell/script/text_file_cache.h"

class RelLuaFileCache : public DevTextFileCache {
public:
    // Starts loading the label, installs the source as LuaScriptMgr::Instance's Loader at once (the host
    // must exist), and calls `callback` once when the load has finished, whether it succeeded or not.
    static std::shared_ptr<RelLuaFileCache> Create(std::string diskPath, ACTION callback);

    // The asset's bytes exactly as stored; nothing for a name that has not arrived, and nothing for an
    // entry under the label that is not a text asset.
    std::optional<Bytes> LoadFileContent(const std::string& name) override;
    // Forgets the folder and leaves the host without a source; the loaded modules stay.
    void Close() override;
    // A load that failed: loading again can succeed when the catalog knows the label (a bundle failed
    // to download or to check), not when it does not (its remote catalog could not be read: only
    // reading that again can help, AssetCatalog::RetryInitializeAsync) or when there is no catalog.
    std::optional<LoadFailure> Failure() const override { return failure_; }

    static inline const std::string kLabel = "Lua";

protected:
    explicit RelLuaFileCache(std::string diskPath) : DevTextFileCache(std::move(diskPath)) {}

private:
    // Empty for an asset that is not text. The catalog owns the assets and keeps them: nothing releases
    // the load.
    std::map<std::string, engine::Ref<engine::TextAsset>> cache;
    std::optional<LoadFailure> failure_;
};
