#include "engine/catalog/object_tree.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "engine/catalog/catalog_file.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace engine::catalog {

namespace {

using Json = rapidjson::Value;

// A problem found while reading a file, before the file/object/field context is added.
struct Problem {
    std::string text;
};

struct ComponentNode {
    std::string type;
    std::string id;
    std::vector<std::pair<std::string, const Json*>> fields;  // in file order
};

struct Node {
    std::string id;
    std::string name = "GameObject";
    bool nameGiven = false;
    const Json* layer = nullptr;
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

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Limits that keep a malformed or hostile file from exhausting the stack or the memory: how deeply the
// JSON may nest, how deep the object hierarchy may go (nested prefabs included) and how many objects one
// file may make (each instance of a nested prefab counted again).
constexpr int kMaxJsonDepth = 256;
constexpr int kMaxHierarchyDepth = 128;
constexpr std::size_t kMaxObjects = 100000;

// True when `j` nests deeper than `limit` levels; the recursion stops at the limit.
bool NestsDeeper(const Json& j, int limit) {
    if (limit < 0) return true;
    if (j.IsObject()) {
        for (auto& m : j.GetObject())
            if (NestsDeeper(m.value, limit - 1)) return true;
    } else if (j.IsArray()) {
        for (auto& v : j.GetArray())
            if (NestsDeeper(v, limit - 1)) return true;
    }
    return false;
}

std::optional<std::vector<float>> Numbers(const Json& j, std::size_t n) {
    if (!j.IsArray() || j.Size() != n) return std::nullopt;
    std::vector<float> out;
    for (auto& v : j.GetArray()) {
        if (!v.IsNumber()) return std::nullopt;
        double d = v.GetDouble();
        if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
            throw Problem{"numbers must be within the range of a float"};
        out.push_back(static_cast<float>(d));
    }
    return out;
}

Vector3 Vec3(const Json& j, const char* what) {
    auto n = Numbers(j, 3);
    if (!n) throw Problem{std::string(what) + " must be a list of 3 numbers"};
    return {(*n)[0], (*n)[1], (*n)[2]};
}

void CollectAssets(const Json& j, std::vector<std::string>& out, std::set<std::string>& seen) {
    if (j.IsObject()) {
        auto a = j.FindMember("asset");
        if (a != j.MemberEnd() && a->value.IsString()) {
            std::string addr = a->value.GetString();
            if (seen.insert(addr).second) out.push_back(addr);
            return;
        }
        for (auto& m : j.GetObject()) CollectAssets(m.value, out, seen);
    } else if (j.IsArray()) {
        for (auto& v : j.GetArray()) CollectAssets(v, out, seen);
    }
}

const std::set<std::string>& NodeKeys() {
    static const std::set<std::string> keys = {"id",     "name",     "layer",      "tag",
                                               "active", "position", "rotation",   "euler",
                                               "scale",  "prefab",   "components", "children"};
    return keys;
}

Node ParseNode(const Json& j, const std::string& parentPath, std::vector<std::string>& addresses,
               std::set<std::string>& seen) {
    Node n;
    if (!j.IsObject()) throw Problem{"every object must be a JSON object"};
    if (auto it = j.FindMember("name"); it != j.MemberEnd()) {
        if (!it->value.IsString()) throw Problem{"object name must be a string"};
        n.name = it->value.GetString();
        n.nameGiven = true;
    }
    n.path = parentPath.empty() ? n.name : parentPath + "/" + n.name;
    auto at = [&](const std::string& what) { return Problem{"object " + Quoted(n.path) + ": " + what}; };
    for (auto& m : j.GetObject())
        if (!NodeKeys().count(m.name.GetString())) throw at("unknown key " + Quoted(m.name.GetString()));
    try {
        if (auto it = j.FindMember("id"); it != j.MemberEnd()) {
            if (!it->value.IsString() || it->value.GetStringLength() == 0)
                throw Problem{"id must be a non-empty string"};
            n.id = it->value.GetString();
        }
        if (auto it = j.FindMember("layer"); it != j.MemberEnd()) {
            if (!it->value.IsInt() && !it->value.IsString())
                throw Problem{"layer must be a number or a layer name"};
            if (it->value.IsInt() && (it->value.GetInt() < 0 || it->value.GetInt() >= Layers::kCount))
                throw Problem{"layer must be 0 to 31"};
            n.layer = &it->value;
        }
        if (auto it = j.FindMember("tag"); it != j.MemberEnd()) {
            if (!it->value.IsString()) throw Problem{"tag must be a string"};
            n.tag = it->value.GetString();
        }
        if (auto it = j.FindMember("active"); it != j.MemberEnd()) {
            if (!it->value.IsBool()) throw Problem{"active must be true or false"};
            n.active = it->value.GetBool();
            n.activeGiven = true;
        }
        if (auto it = j.FindMember("position"); it != j.MemberEnd()) n.position = Vec3(it->value, "position");
        if (auto it = j.FindMember("scale"); it != j.MemberEnd()) n.scale = Vec3(it->value, "scale");
        if (auto it = j.FindMember("euler"); it != j.MemberEnd())
            n.rotation = Euler(Vec3(it->value, "euler"));
        if (auto it = j.FindMember("rotation"); it != j.MemberEnd()) {
            auto q = Numbers(it->value, 4);
            if (!q) throw Problem{"rotation must be a quaternion [x, y, z, w]"};
            n.rotation = glm::normalize(Quaternion((*q)[3], (*q)[0], (*q)[1], (*q)[2]));
        }
        if (auto it = j.FindMember("prefab"); it != j.MemberEnd()) {
            if (!it->value.IsString()) throw Problem{"prefab must be an address"};
            n.prefab = it->value.GetString();
            if (j.HasMember("components") || j.HasMember("children"))
                throw Problem{"a prefab instance has no components or children of its own"};
            if (seen.insert(n.prefab).second) addresses.push_back(n.prefab);
        }
    } catch (Problem& p) {
        throw at(p.text);
    }
    if (auto it = j.FindMember("components"); it != j.MemberEnd()) {
        if (!it->value.IsArray()) throw at("components must be a list");
        for (auto& c : it->value.GetArray()) {
            ComponentNode cn;
            if (!c.IsObject()) throw at("every component must be an object");
            auto type = c.FindMember("type");
            if (type == c.MemberEnd() || !type->value.IsString()) throw at("a component has no \"type\"");
            cn.type = type->value.GetString();
            for (auto& m : c.GetObject()) {
                std::string key = m.name.GetString();
                if (key == "type") continue;
                if (key == "id") {
                    if (!m.value.IsString())
                        throw at("component " + Quoted(cn.type) + ": id must be a string");
                    cn.id = m.value.GetString();
                } else if (key == "fields") {
                    if (!m.value.IsObject())
                        throw at("component " + Quoted(cn.type) + ": fields must be an object");
                    for (auto& f : m.value.GetObject()) {
                        cn.fields.emplace_back(f.name.GetString(), &f.value);
                        CollectAssets(f.value, addresses, seen);
                    }
                } else {
                    throw at("component " + Quoted(cn.type) + ": unknown key " + Quoted(key));
                }
            }
            n.components.push_back(std::move(cn));
        }
    }
    if (auto it = j.FindMember("children"); it != j.MemberEnd()) {
        if (!it->value.IsArray()) throw at("children must be a list");
        for (auto& c : it->value.GetArray()) n.children.push_back(ParseNode(c, n.path, addresses, seen));
    }
    return n;
}

}  // namespace

struct ObjectTree::Impl {
    rapidjson::Document doc;
    std::vector<Node> roots;
    static const std::vector<Node>& RootsOf(const ObjectTree& t) { return t.impl_->roots; }
};

ObjectTree::~ObjectTree() = default;

std::shared_ptr<const ObjectTree> ObjectTree::Parse(std::span<const std::uint8_t> bytes, std::string file,
                                                    Kind kind) {
    std::shared_ptr<ObjectTree> t(new ObjectTree);
    t->file_ = std::move(file);
    t->kind_ = kind;
    t->impl_ = std::make_unique<Impl>();
    auto& doc = t->impl_->doc;
    // The iterative parser keeps deeply nested input off the call stack; the reading below recurses, so
    // the depth is bounded before it starts.
    doc.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (doc.HasParseError())
        throw CatalogError(t->file_ + ": not JSON: " + rapidjson::GetParseError_En(doc.GetParseError()) +
                           " at offset " + std::to_string(doc.GetErrorOffset()));
    if (!doc.IsObject()) throw CatalogError(t->file_ + ": must be a JSON object");
    if (NestsDeeper(doc, kMaxJsonDepth))
        throw CatalogError(t->file_ + ": nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    std::set<std::string> seen;
    try {
        if (kind == Kind::Prefab) {
            auto root = doc.FindMember("root");
            if (root == doc.MemberEnd()) throw Problem{"a prefab needs a \"root\" object"};
            t->impl_->roots.push_back(ParseNode(root->value, "", t->addresses_, seen));
            t->name_ = t->impl_->roots[0].name;
        } else {
            auto name = doc.FindMember("name");
            if (name == doc.MemberEnd() || !name->value.IsString()) throw Problem{"a scene needs a \"name\""};
            t->name_ = name->value.GetString();
            auto objects = doc.FindMember("objects");
            if (objects == doc.MemberEnd() || !objects->value.IsArray())
                throw Problem{"a scene needs an \"objects\" list"};
            for (auto& o : objects->value.GetArray())
                t->impl_->roots.push_back(ParseNode(o, "", t->addresses_, seen));
        }
    } catch (Problem& p) {
        throw CatalogError(t->file_ + ": " + p.text);
    }
    return t;
}

namespace {

struct Context {
    const ObjectTree& tree;
    const ComponentTypes& types;
    const ObjectTree::AssetLookup& assets;
    // Objects met so far by the whole check, nested prefabs counted once per instance.
    std::size_t& objects;
    std::map<std::string, const Node*> objectIds;
    std::map<std::string, std::pair<const Node*, const ComponentNode*>> componentIds;
    // Filled while building.
    std::map<const Node*, GameObject*> built;
    std::map<const ComponentNode*, Component*> builtComponents;
    bool building = false;
};

bool NodeHas(const Node& n, std::string_view type) {
    if (type == "Transform") return true;
    for (auto& c : n.components)
        if (c.type == type) return true;
    return false;
}

FieldValue Convert(const Json& j, FieldKind kind, FieldKind element, Context& ctx);

FieldValue Reference(const Json& j, Context& ctx) {
    if (j.IsNull()) return {static_cast<Object*>(nullptr)};
    // Member lookups are for objects only: rapidjson asserts on (and misreads) any other value.
    if (!j.IsObject()) throw Problem{"expected a reference {\"ref\": id}"};
    auto ref = j.FindMember("ref");
    if (ref == j.MemberEnd() || !ref->value.IsString()) throw Problem{"expected a reference {\"ref\": id}"};
    std::string id = ref->value.GetString();
    std::string component;
    for (auto& m : j.GetObject()) {
        std::string key = m.name.GetString();
        if (key == "component" && m.value.IsString())
            component = m.value.GetString();
        else if (key != "ref")
            throw Problem{"unknown key " + Quoted(key) + " in a reference"};
    }
    if (auto it = ctx.componentIds.find(id); it != ctx.componentIds.end()) {
        if (!component.empty()) throw Problem{"reference " + Quoted(id) + " names a component already"};
        if (!ctx.building) return {};
        return {static_cast<Object*>(ctx.builtComponents.at(it->second.second))};
    }
    auto it = ctx.objectIds.find(id);
    if (it == ctx.objectIds.end()) throw Problem{"reference " + Quoted(id) + " names nothing in this file"};
    if (!component.empty() && !NodeHas(*it->second, component))
        throw Problem{"object " + Quoted(it->second->path) + " has no " + component + " component"};
    if (!ctx.building) return {};
    GameObject* go = ctx.built.at(it->second);
    if (component.empty()) return {static_cast<Object*>(go)};
    if (component == "Transform") return {static_cast<Object*>(go->transform())};
    const ComponentType* type = ctx.types.Find(component);
    for (auto& c : go->components())
        if (type && type->Is(*c)) return {static_cast<Object*>(c.get())};
    throw Problem{"object " + Quoted(it->second->path) + " has no " + component + " component"};
}

FieldValue AssetValue(const Json& j, Context& ctx) {
    if (j.IsNull()) return {std::shared_ptr<Object>()};
    if (!j.IsObject()) throw Problem{"expected an asset {\"asset\": address}"};
    auto a = j.FindMember("asset");
    if (a == j.MemberEnd() || !a->value.IsString() || j.MemberCount() != 1)
        throw Problem{"expected an asset {\"asset\": address}"};
    std::string addr = a->value.GetString();
    auto obj = ctx.assets ? ctx.assets(addr) : nullptr;
    if (!obj) throw Problem{"asset " + Quoted(addr) + " is not loaded (is it in the catalog?)"};
    return {std::move(obj)};
}

FieldValue Convert(const Json& j, FieldKind kind, FieldKind element, Context& ctx) {
    auto vec = [&](std::size_t n) -> std::vector<float> {
        auto v = Numbers(j, n);
        if (!v) throw Problem{"expected a list of " + std::to_string(n) + " numbers"};
        return *v;
    };
    switch (kind) {
        case FieldKind::Bool:
            if (!j.IsBool()) throw Problem{"expected true or false"};
            return {j.GetBool()};
        case FieldKind::Int:
            if (j.IsInt64()) return {j.GetInt64()};
            // A whole double such as 3.0 is taken; one past the range of int64 is refused before the
            // conversion, which would be undefined.
            if (j.IsDouble()) {
                double d = j.GetDouble();
                if (d >= -0x1p63 && d < 0x1p63 && d == std::trunc(d)) return {static_cast<std::int64_t>(d)};
            }
            throw Problem{"expected a whole number"};
        case FieldKind::Float:
            if (!j.IsNumber()) throw Problem{"expected a number"};
            // Number fields are floats; a value past their range would not convert.
            if (!(std::fabs(j.GetDouble()) <= std::numeric_limits<float>::max()))
                throw Problem{"numbers must be within the range of a float"};
            return {j.GetDouble()};
        case FieldKind::String:
            if (!j.IsString()) throw Problem{"expected a string"};
            return {std::string(j.GetString(), j.GetStringLength())};
        case FieldKind::Vector2: {
            auto v = vec(2);
            return {Vector2(v[0], v[1])};
        }
        case FieldKind::Vector3: {
            auto v = vec(3);
            return {Vector3(v[0], v[1], v[2])};
        }
        case FieldKind::Vector4: {
            auto v = vec(4);
            return {Vector4(v[0], v[1], v[2], v[3])};
        }
        case FieldKind::Quaternion: {
            if (j.IsObject() && j.HasMember("euler")) return {Euler(Vec3(j["euler"], "euler"))};
            auto v = Numbers(j, 4);
            if (!v) throw Problem{"expected a quaternion [x, y, z, w] or {\"euler\": [x, y, z]}"};
            return {glm::normalize(Quaternion((*v)[3], (*v)[0], (*v)[1], (*v)[2]))};
        }
        case FieldKind::ObjectRef:
            return Reference(j, ctx);
        case FieldKind::Asset:
            return AssetValue(j, ctx);
        case FieldKind::List: {
            if (!j.IsArray()) throw Problem{"expected a list"};
            FieldList out;
            for (auto& item : j.GetArray()) out.push_back(Convert(item, element, FieldKind::Int, ctx));
            return {std::move(out)};
        }
    }
    throw Problem{"unsupported field"};
}

std::string Where(const Context& ctx, const Node& n, const ComponentNode* c = nullptr,
                  std::string_view field = {}) {
    std::string s = ctx.tree.file() + ": object " + Quoted(n.path);
    if (c) s += ": component " + Quoted(c->type);
    if (!field.empty()) s += ": field " + Quoted(field);
    return s;
}

void Index(Context& ctx, const std::vector<Node>& nodes) {
    for (auto& n : nodes) {
        if (!n.id.empty()) {
            if (ctx.objectIds.count(n.id) || ctx.componentIds.count(n.id))
                throw CatalogError(Where(ctx, n) + ": id " + Quoted(n.id) + " is used twice");
            ctx.objectIds[n.id] = &n;
        }
        for (auto& c : n.components) {
            if (c.id.empty()) continue;
            if (ctx.objectIds.count(c.id) || ctx.componentIds.count(c.id))
                throw CatalogError(Where(ctx, n, &c) + ": id " + Quoted(c.id) + " is used twice");
            ctx.componentIds[c.id] = {&n, &c};
        }
        Index(ctx, n.children);
    }
}

int LayerOf(const Node& n, const Context& ctx) {
    if (!n.layer) return 0;
    if (n.layer->IsInt()) return n.layer->GetInt();
    int l = Engine::Current() ? Engine::Current()->layers().NameToLayer(n.layer->GetString()) : -1;
    if (l < 0) throw CatalogError(Where(ctx, n) + ": no layer named " + Quoted(n.layer->GetString()));
    return l;
}

const ObjectTreeAsset* NestedPrefab(const Node& n, const Context& ctx) {
    auto obj = ctx.assets ? ctx.assets(n.prefab) : nullptr;
    auto* asset = dynamic_cast<const ObjectTreeAsset*>(obj.get());
    if (!asset || asset->tree().kind() != ObjectTree::Kind::Prefab)
        throw CatalogError(Where(ctx, n) + ": prefab " + Quoted(n.prefab) + " is not a loaded prefab");
    return asset;
}

void CheckTree(const ObjectTree& tree, const ComponentTypes& types, const ObjectTree::AssetLookup& assets,
               int depth, std::size_t& objects);

// `depth` counts the levels above `nodes`: parents, and the prefab instances they were reached through.
void CheckNodes(Context& ctx, const std::vector<Node>& nodes, int depth) {
    for (auto& n : nodes) {
        if (depth > kMaxHierarchyDepth)
            throw CatalogError(Where(ctx, n) + ": objects nested more than " +
                               std::to_string(kMaxHierarchyDepth) +
                               " levels deep, nested prefabs included (a prefab containing itself?)");
        if (++ctx.objects > kMaxObjects)
            throw CatalogError(Where(ctx, n) + ": more than " + std::to_string(kMaxObjects) +
                               " objects, counting every instance of a nested prefab (a prefab containing "
                               "itself?)");
        LayerOf(n, ctx);
        if (!n.prefab.empty()) {
            CheckTree(NestedPrefab(n, ctx)->tree(), ctx.types, ctx.assets, depth + 1, ctx.objects);
            continue;
        }
        for (auto& c : n.components) {
            const ComponentType* type = ctx.types.Find(c.type);
            if (!type) throw CatalogError(Where(ctx, n, &c) + ": no component type of that name");
            for (auto& [name, value] : c.fields) {
                const FieldInfo* f = type->Field(name);
                if (!f) throw CatalogError(Where(ctx, n, &c, name) + ": no such field");
                try {
                    Convert(*value, f->kind, f->element, ctx);
                } catch (Problem& p) {
                    throw CatalogError(Where(ctx, n, &c, name) + ": " + p.text);
                }
            }
        }
        CheckNodes(ctx, n.children, depth + 1);
    }
}

void CheckTree(const ObjectTree& tree, const ComponentTypes& types, const ObjectTree::AssetLookup& assets,
               int depth, std::size_t& objects) {
    Context ctx{tree, types, assets, objects, {}, {}, {}, {}, false};
    const auto& roots = ObjectTree::Impl::RootsOf(tree);
    Index(ctx, roots);
    CheckNodes(ctx, roots, depth);
}

std::vector<GameObject*> BuildChecked(const ObjectTree& tree, Scene* scene, Transform* parent,
                                      const ComponentTypes& types, const ObjectTree::AssetLookup& assets,
                                      const std::function<void(const std::vector<GameObject*>&)>& place);

GameObject* MakeNode(Context& ctx, const Node& n, Scene* scene, Transform* parent) {
    GameObject* go = nullptr;
    if (!n.prefab.empty()) {
        // Checked with the tree that holds it.
        auto roots = BuildChecked(NestedPrefab(n, ctx)->tree(), scene, parent, ctx.types, ctx.assets, {});
        go = roots.at(0);
        if (n.nameGiven) go->SetName(n.name);
    } else {
        go = GameObject::Create(n.name, scene);
        // Inactive until the whole tree has its fields, so that no Awake sees a half-built object.
        go->SetActive(false);
        if (parent) go->transform()->SetParent(parent, false);
        for (auto& c : n.components) ctx.builtComponents[&c] = ctx.types.Find(c.type)->Add(*go);
    }
    if (n.layer) go->SetLayer(LayerOf(n, ctx));
    if (n.tag) go->tag = *n.tag;
    if (n.position) go->transform()->SetLocalPosition(*n.position);
    if (n.rotation) go->transform()->SetLocalRotation(*n.rotation);
    if (n.scale) go->transform()->SetLocalScale(*n.scale);
    ctx.built[&n] = go;
    if (n.prefab.empty())
        for (auto& child : n.children) MakeNode(ctx, child, scene, go->transform());
    return go;
}

void SetFields(Context& ctx, const std::vector<Node>& nodes) {
    for (auto& n : nodes) {
        for (auto& c : n.components) {
            const ComponentType* type = ctx.types.Find(c.type);
            Component* comp = ctx.builtComponents.at(&c);
            for (auto& [name, value] : c.fields) {
                const FieldInfo* f = type->Field(name);
                try {
                    f->set(*comp, Convert(*value, f->kind, f->element, ctx));
                } catch (Problem& p) {
                    throw CatalogError(Where(ctx, n, &c, name) + ": " + p.text);
                } catch (FieldError& e) {
                    throw CatalogError(Where(ctx, n, &c, name) + ": " + e.what());
                }
            }
        }
        SetFields(ctx, n.children);
    }
}

void Activate(Context& ctx, const std::vector<Node>& nodes, bool isRoot) {
    for (auto& n : nodes) {
        if (!n.prefab.empty() && !n.activeGiven) continue;
        Activate(ctx, n.children, false);
        // Roots are switched on last by Build, after every child has its own flag.
        if (!isRoot) ctx.built.at(&n)->SetActive(n.active);
    }
}

// Builds a tree that has passed CheckTree, with the nested prefabs it holds.
std::vector<GameObject*> BuildChecked(const ObjectTree& tree, Scene* scene, Transform* parent,
                                      const ComponentTypes& types, const ObjectTree::AssetLookup& assets,
                                      const std::function<void(const std::vector<GameObject*>&)>& place) {
    std::size_t objects = 0;
    Context ctx{tree, types, assets, objects, {}, {}, {}, {}, false};
    const auto& treeRoots = ObjectTree::Impl::RootsOf(tree);
    Index(ctx, treeRoots);
    ctx.building = true;
    if (!scene && parent) scene = parent->gameObject()->scene();
    std::vector<GameObject*> roots;
    try {
        for (auto& n : treeRoots) {
            roots.push_back(MakeNode(ctx, n, scene, parent));
            // Nested prefabs come back active; hold them too until the tree is done.
            roots.back()->SetActive(false);
        }
        SetFields(ctx, treeRoots);
    } catch (...) {
        for (GameObject* r : roots) Engine::Current()->DestroyImmediate(r);
        throw;
    }
    Activate(ctx, treeRoots, true);
    if (place) place(roots);
    for (std::size_t i = 0; i < roots.size(); ++i) roots[i]->SetActive(treeRoots[i].active);
    return roots;
}

}  // namespace

void ObjectTree::Check(const ComponentTypes& types, const AssetLookup& assets) const {
    std::size_t objects = 0;
    CheckTree(*this, types, assets, 0, objects);
}

std::vector<GameObject*> ObjectTree::Build(
    Scene* scene, Transform* parent, const ComponentTypes& types, const AssetLookup& assets,
    const std::function<void(const std::vector<GameObject*>&)>& place) const {
    Check(types, assets);
    return BuildChecked(*this, scene, parent, types, assets, place);
}

}  // namespace engine::catalog
