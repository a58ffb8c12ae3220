// The canned responses are text assets of the content (engine::TextAsset), held by share; a store
// filled in code (the app's simulated host listing, tests) makes its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/text_asset.h"

using TextAssetRef = std::shared_ptr<engine::TextAsset>;

inline TextAssetRef MakeTextAsset(std::string name, std::string_view text) {
    return std::make_shared<engine::TextAsset>(std::move(name),
                                               std::vector<std::uint8_t>(text.begin(), text.end()));
}
