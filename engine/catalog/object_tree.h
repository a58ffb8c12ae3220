// ObjectTree: a parsed prefab or scene file. A file is a tree of objects (name, layer, active flag,
// transform, components with field values); a field may refer to another object or component of the same
// file ({"ref": id}) or to an asset by address ({"asset": address}). Parsing touches no engine object, so it
// runs on a worker; building runs on the main thread and checks the whole tree against the type registry
// (a component is a registered component class, a field one of its writable members) before it makes
// anything, so a wrong field name, a wrong type or a dangling reference leaves the scene untouched and is
// reported naming the file, the object and the field.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {
class Scene;
}

namespace engine::reflect {
class Registry;
}

namespace engine::catalog {

class ObjectTree {
public:
    enum class Kind { Prefab, Scene };
    // Throws CatalogError "<file>: ..." for a file that is not a well-formed tree.
    static std::shared_ptr<const ObjectTree> Parse(std::span<const std::uint8_t> bytes, std::string file,
                                                   Kind kind);
    ~ObjectTree();

    const std::string& file() const { return file_; }
    Kind kind() const { return kind_; }
    // The scene's name (scene files), else the root object's name.
    const std::string& name() const { return name_; }
    // Every address the file refers to, nested prefabs included, in order of first mention.
    const std::vector<std::string>& addresses() const { return addresses_; }

    // Loaded assets by address; null when the address is not loaded.
    using AssetLookup = std::function<std::shared_ptr<Object>(std::string_view address)>;

    // Checks the whole tree (types, fields, value types, references). Throws CatalogError naming the file,
    // the object and the field.
    void Check(const reflect::Registry& types, const AssetLookup& assets) const;

    // Checks, then builds the root objects in `scene` (the active scene when null), under `parent` when
    // given. Objects are built inactive and switched to their own active flags at the end, so Awake runs
    // once the whole tree has its fields. Throws CatalogError; on a failure nothing stays behind.
    // `place` runs on the roots before they are switched on (an instantiation's position and rotation).
    std::vector<GameObject*> Build(
        Scene* scene, Transform* parent, const reflect::Registry& types, const AssetLookup& assets,
        const std::function<void(const std::vector<GameObject*>&)>& place = {}) const;

    struct Impl;

private:
    ObjectTree() = default;
    std::string file_;
    Kind kind_ = Kind::Prefab;
    std::string name_;
    std::vector<std::string> addresses_;
    std::unique_ptr<Impl> impl_;
};

// A loaded prefab or scene file, as an asset.
class ObjectTreeAsset final : public Object {
public:
    explicit ObjectTreeAsset(std::shared_ptr<const ObjectTree> tree)
        : Object(tree->name()), tree_(std::move(tree)) {}
    const ObjectTree& tree() const { return *tree_; }

private:
    std::shared_ptr<const ObjectTree> tree_;
};

}  // namespace engine::catalog
