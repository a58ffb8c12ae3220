// How each asset type is made from its bundle entry. Decode runs on a worker with the entry's bytes and
// must touch no live engine object; it returns the finishing step, which runs on the main thread with the
// asset's dependencies loaded and gives the asset. "text", "font", "prefab" and "scene" are built in;
// RegisterMediaTypes (media_types.h) adds "texture", "audio", "mesh" and "material".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/catalog/bundle.h"
#include "engine/catalog/catalog_file.h"
#include "engine/catalog/object_tree.h"

namespace engine::catalog {

using AssetFinish = std::function<std::shared_ptr<Object>(const ObjectTree::AssetLookup& deps)>;
using AssetDecoder = std::function<AssetFinish(const AssetInfo& info, Bytes bytes)>;

// Registering a type again replaces its decoder. Safe from any thread.
void RegisterAssetType(std::string type, AssetDecoder decoder);
// A copy of the decoder, or an empty function when the type is unknown.
AssetDecoder FindAssetType(std::string_view type);

// The name an asset reports: its entry's file name without the extension ("lua/GameMgr.lua" -> "GameMgr",
// "lua/ui.panel.main.lua" -> "ui.panel.main").
std::string AssetNameOf(const AssetInfo& info);

}  // namespace engine::catalog
