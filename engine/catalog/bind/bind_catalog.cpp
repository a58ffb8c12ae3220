/*
 * Makes loaded prefabs, scenes and text files visible to scripts, and plugs prefabs into the
 * engine's Instantiate. Registration ties the prefab type to a function that builds its object
 * tree under the requested parent, taking assets and component types from the current catalog
 * where there is one.
 */
#include "engine/catalog/bind/bind_catalog.h"

#include <stdexcept>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/catalog/object_tree.h"
#include "engine/catalog/text_asset.h"
#include "engine/core/game_object.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"

namespace engine::lua {
namespace {

using catalog::ObjectTree;
using catalog::ObjectTreeAsset;

// A prefab refers to other assets by address; they are loaded while it is, so the catalog has them.
GameObject* InstantiatePrefab(Object& original, const Placement& where) {
    // The cast is unchecked: it relies on this function being registered for exactly this type, in
    // RegisterEngineCatalog.
    const auto& prefab = static_cast<ObjectTreeAsset&>(original);
    if (prefab.tree().kind() != ObjectTree::Kind::Prefab)
        throw std::invalid_argument("Instantiate: " + prefab.tree().file() + " is a scene, not a prefab");
    // Without a current catalog the lookup answers null for every address, so the build can still
    // run but finds no referenced assets.
    const catalog::AssetCatalog* c = catalog::AssetCatalog::Current();
    const ObjectTree::AssetLookup assets =
        c ? c->LoadedAssets()
          : ObjectTree::AssetLookup([](std::string_view) { return std::shared_ptr<Object>(); });
    // A catalog may bring its own component registry; otherwise the global one serves.
    const reflect::Registry& types =
        c && c->options().components ? *c->options().components : reflect::Registry::Global();
    auto roots =
        prefab.tree().Build(nullptr, where.parent, types, assets, [&](const std::vector<GameObject*>& r) {
            // Placement applies to the first root only, and a part the caller left unset keeps
            // what the build gave it. A tree without roots makes at(0) throw std::out_of_range.
            if (where.position) r.at(0)->transform()->SetPosition(*where.position);
            if (where.rotation) r.at(0)->transform()->SetRotation(*where.rotation);
        });
    return roots.at(0);
}

}  // namespace

void RegisterEngineCatalog() {
    RegisterEngineCore();
    // This one type stands for everything registered below, so new registrations belong after this
    // check or they would run on every call.
    if (reflect::Registry::Global().Has<ObjectTreeAsset>()) return;

    Class<ObjectTreeAsset, Object>("engine.Prefab")
        .Doc(
            "A loaded prefab (or scene) file: engine.Object.Instantiate(prefab) builds a copy of a prefab in "
            "the scene.")
        .Property("file", [](ObjectTreeAsset& a) { return a.tree().file(); })
        .Doc("The file it was read from.")
        .Property("isScene", [](ObjectTreeAsset& a) { return a.tree().kind() == ObjectTree::Kind::Scene; })
        .Doc("Whether it is a scene file, which Instantiate refuses.");
    AddInstantiator(typeid(ObjectTreeAsset), &InstantiatePrefab);

    // Both properties work on the stored bytes, so the length is not a character count: a UTF-8
    // "é" counts as 2.
    Class<TextAsset, Object>("engine.TextAsset")
        .Doc("A text file of the content, exactly as stored.")
        .Property("text", [](TextAsset& t) { return std::string(t.text()); })
        .Doc("The whole text.")
        .Property("length", [](TextAsset& t) { return static_cast<std::int64_t>(t.bytes().size()); })
        .Doc("Its size in bytes.");
}

}  // namespace engine::lua
