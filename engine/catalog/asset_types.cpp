/*
 * Keeps one process-wide table from type name to decoder, with the built-in types put in on first
 * use. Lookups copy the decoder out under the lock, so decoding runs without it and workers don't
 * wait for each other. The built-in decoders do their work on the bytes at once and return a small
 * closure that only hands over the result.
 */
#include "engine/catalog/asset_types.h"

#include <map>
#include <mutex>

#include "engine/catalog/text_asset.h"

namespace engine::catalog {
namespace {

struct Table {
    std::mutex mu;
    std::map<std::string, AssetDecoder, std::less<>> decoders;
};

// The tree is parsed in the decode step and shared with the finishing step, which just wraps it.
// The lookup goes unused because references to other assets are resolved later, when the tree is
// built.
AssetDecoder TreeDecoder(ObjectTree::Kind kind) {
    return [kind](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        auto tree = ObjectTree::Parse(bytes, info.entry, kind);
        return [tree](const ObjectTree::AssetLookup&) { return std::make_shared<ObjectTreeAsset>(tree); };
    };
}

Table& Types() {
    // Initialising a function static is thread-safe, so the first call may come from any thread.
    // The table is never deleted, so it outlives other statics at exit.
    static Table* t = [] {
        auto* table = new Table;
        table->decoders["text"] = [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
            auto asset = std::make_shared<TextAsset>(AssetNameOf(info), std::move(bytes));
            return [asset](const ObjectTree::AssetLookup&) { return asset; };
        };
        table->decoders["font"] = [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
            auto asset = std::make_shared<FontFile>(AssetNameOf(info), std::move(bytes));
            return [asset](const ObjectTree::AssetLookup&) { return asset; };
        };
        table->decoders["prefab"] = TreeDecoder(ObjectTree::Kind::Prefab);
        table->decoders["scene"] = TreeDecoder(ObjectTree::Kind::Scene);
        return table;
    }();
    return *t;
}

}  // namespace

void RegisterAssetType(std::string type, AssetDecoder decoder) {
    auto& t = Types();
    std::lock_guard lock(t.mu);
    t.decoders[std::move(type)] = std::move(decoder);
}

AssetDecoder FindAssetType(std::string_view type) {
    auto& t = Types();
    std::lock_guard lock(t.mu);
    auto it = t.decoders.find(type);
    return it == t.decoders.end() ? AssetDecoder() : it->second;
}

std::string AssetNameOf(const AssetInfo& info) {
    std::string_view e = info.entry;
    // Only an entry without a bundle loses its prefix: "x:cube" gives "cube".
    if (auto colon = e.find(':'); colon != std::string_view::npos && info.bundle.empty())
        e = e.substr(colon + 1);
    // The folder goes before the extension, so a dot in a folder name is not taken for one:
    // "ui.v2/readme" gives "readme". A leading dot is kept, so ".rules" stays whole.
    if (auto slash = e.find_last_of('/'); slash != std::string_view::npos) e = e.substr(slash + 1);
    if (auto dot = e.find_last_of('.'); dot != std::string_view::npos && dot > 0) e = e.substr(0, dot);
    return std::string(e);
}

}  // namespace engine::catalog
