// The parsed form of a prefab or scene file, shared by its reading (object_tree.cpp) and its checking and
// building (tree_build.cpp). Field values stay JSON until the types they go to are known.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/catalog/object_tree.h"
#include "engine/core/math.h"
#include "engine/json/json.h"

namespace engine::catalog::tree {

// A problem found while reading a file, before the file/object/field context is added.
struct Problem {
    std::string text;
};

inline std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Limits that keep a malformed or hostile file from exhausting the stack or the memory: how deeply the
// JSON may nest, how deep the object hierarchy may go (nested prefabs included) and how many objects one
// file may make (each instance of a nested prefab counted again).
constexpr std::size_t kMaxJsonDepth = 256;
constexpr int kMaxHierarchyDepth = 128;
constexpr std::size_t kMaxObjects = 100000;

struct ComponentNode {
    std::string type;
    std::string id;
    std::vector<std::pair<std::string, const json::Value*>> fields;  // in file order
};

struct Node {
    std::string id;
    std::string name = "GameObject";
    bool nameGiven = false;
    const json::Value* layer = nullptr;  // a layer number or name
    std::optional<std::string> tag;
    bool active = true;
    bool activeGiven = false;
    std::optional<Vector3> position;
    std::optional<Quaternion> rotation;
    std::optional<Vector3> scale;
    std::string prefab;  // an instance of another prefab file
    std::vector<ComponentNode> components;
    std::vector<Node> children;
    std::string path;  // "Root/Child", for messages
};

// Numbers a float holds; `what` names the value in the message.
float FloatOf(const json::Value& j);
// A list of exactly `n` numbers, or nothing when `j` is not one.
std::optional<std::vector<float>> Numbers(const json::Value& j, std::size_t n);
Vector3 Vec3(const json::Value& j, const char* what);

}  // namespace engine::catalog::tree

namespace engine::catalog {

struct ObjectTree::Impl {
    json::Value doc;
    std::vector<tree::Node> roots;
    static const std::vector<tree::Node>& RootsOf(const ObjectTree& t) { return t.impl_->roots; }
};

}  // namespace engine::catalog
