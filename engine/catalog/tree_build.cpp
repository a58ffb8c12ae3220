// Checking a parsed tree against the type registry and building it. A component type is a registered
// component class; a field is one of its writable value members (its own or a base's), read as the
// member's type says: a number, a string, a vector, a reference to an object or component of the same
// file, an asset by address, or a list of one of these.
#include <cmath>
#include <map>

#include "engine/catalog/catalog_file.h"
#include "engine/catalog/object_tree.h"
#include "engine/catalog/tree_nodes.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/reflect/registry.h"

namespace engine::catalog {

namespace {

using reflect::TypeKind;
using reflect::TypeRef;
using tree::ComponentNode;
using tree::Node;
using tree::Problem;
using tree::Quoted;

struct Context {
    const ObjectTree& tree;
    const reflect::Registry& types;
    const ObjectTree::AssetLookup& assets;
    // Objects met so far by the whole check, nested prefabs counted once per instance.
    std::size_t& objects;
    std::map<std::string, const Node*> objectIds;
    std::map<std::string, std::pair<const Node*, const ComponentNode*>> componentIds;
    // Filled while building.
    std::map<const Node*, GameObject*> built;
    struct Built {
        Component* component;
        const reflect::TypeInfo* type;
    };
    std::map<const ComponentNode*, Built> builtComponents;
    bool building = false;
};

// --- component types and their fields

// The registered component class a file names, or null.
const reflect::TypeInfo* ComponentType(const reflect::Registry& types, std::string_view name) {
    const reflect::TypeInfo* t = types.FindByName(name);
    if (!t || !t->isComponent) return nullptr;
    if (!t->make && t->type != typeid(Transform)) return nullptr;  // the loader could not make one
    return t;
}

bool Loadable(const TypeRef& t, bool inList = false) {
    switch (t.kind) {
        case TypeKind::Bool:
        case TypeKind::Integer:
        case TypeKind::Enum:
        case TypeKind::Number:
        case TypeKind::String:
        case TypeKind::Vector2:
        case TypeKind::Vector3:
        case TypeKind::Vector4:
        case TypeKind::Quaternion:
        case TypeKind::Object:
        case TypeKind::Asset:
            return true;
        case TypeKind::List:
            return !inList && Loadable(*t.element, true);
        case TypeKind::Record: {
            // A record's fields are plain values, references or assets: no list inside a record.
            const reflect::RecordInfo* r = reflect::Registry::Global().FindRecord(t.type);
            if (!r) return false;
            for (const auto& f : r->fields)
                if (f.type->kind == TypeKind::List || f.type->kind == TypeKind::Record ||
                    !Loadable(*f.type, true))
                    return false;
            return true;
        }
        default:
            return false;
    }
}

// The member a file sets by `name`; throws Problem when there is none it can set.
const reflect::Member& FieldOf(const reflect::TypeInfo& type, std::string_view name) {
    const reflect::Member* m = type.Find(name);
    if (!m || m->kind != reflect::MemberKind::Value || m->isStatic) throw Problem{"no such field"};
    if (m->readOnly || !m->setValue) throw Problem{"the field is read-only"};
    if (!m->type || !Loadable(*m->type)) throw Problem{"a field of this type cannot be set from a file"};
    return *m;
}

bool NodeHas(const Node& n, std::string_view type) {
    if (type == "Transform") return true;
    for (auto& c : n.components)
        if (c.type == type) return true;
    return false;
}

// --- field values

reflect::Value Convert(const json::Value& j, const TypeRef& type, Context& ctx);

// The referenced object as the field wants it: itself when it is of the field's class, else (for a
// component class) the first such component of the referenced object.
Object* ForField(Object* obj, const TypeRef& type) {
    if (type.as(obj)) return obj;
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (auto* tr = dynamic_cast<Transform*>(obj)) go = tr->gameObject();
    // A component named explicitly must be of the field's type; only an object reference picks one.
    if (!go) throw Problem{"the referenced component is not of the field's type"};
    if (!type.pick) throw Problem{"the reference is of the wrong kind"};
    if (Object* c = type.pick(*go)) return c;
    throw Problem{"object " + Quoted(go->Name()) + " has no component of the field's type"};
}

// {"ref": id} or {"ref": id, "component": type}; null for null. Checking gives nothing back (the objects
// do not exist yet); building gives the object.
reflect::Value Reference(const json::Value& j, const TypeRef& type, Context& ctx) {
    if (j.IsNull()) return static_cast<Object*>(nullptr);
    const json::Value* ref = j.IsObject() ? j.Find("ref") : nullptr;
    if (!ref || !ref->IsString()) throw Problem{"expected a reference {\"ref\": id}"};
    const std::string& id = ref->AsString();
    std::string component;
    for (auto& [key, v] : j.members()) {
        if (key == "component" && v.IsString())
            component = v.AsString();
        else if (key != "ref")
            throw Problem{"unknown key " + Quoted(key) + " in a reference"};
    }
    Object* obj = nullptr;
    if (auto it = ctx.componentIds.find(id); it != ctx.componentIds.end()) {
        if (!component.empty()) throw Problem{"reference " + Quoted(id) + " names a component already"};
        if (!ctx.building) return {};
        obj = ctx.builtComponents.at(it->second.second).component;
    } else {
        auto at = ctx.objectIds.find(id);
        if (at == ctx.objectIds.end())
            throw Problem{"reference " + Quoted(id) + " names nothing in this file"};
        const Node& node = *at->second;
        if (!component.empty() && !NodeHas(node, component))
            throw Problem{"object " + Quoted(node.path) + " has no " + component + " component"};
        if (!ctx.building) return {};
        GameObject* go = ctx.built.at(&node);
        if (component.empty()) {
            obj = go;
        } else if (component == "Transform") {
            obj = go->transform();
        } else {
            const reflect::TypeInfo* named = ComponentType(ctx.types, component);
            for (auto& c : go->components())
                if (named && named->cast(c.get())) {
                    obj = c.get();
                    break;
                }
            if (!obj) throw Problem{"object " + Quoted(node.path) + " has no " + component + " component"};
        }
    }
    return ForField(obj, type);
}

// {"asset": address}, which must be loaded and of the field's class; null for null.
reflect::Value AssetValue(const json::Value& j, const TypeRef& type, Context& ctx) {
    if (j.IsNull()) return std::shared_ptr<Object>();
    const json::Value* a = j.IsObject() ? j.Find("asset") : nullptr;
    if (!a || !a->IsString() || j.size() != 1) throw Problem{"expected an asset {\"asset\": address}"};
    const std::string& addr = a->AsString();
    auto obj = ctx.assets ? ctx.assets(addr) : nullptr;
    if (!obj) throw Problem{"asset " + Quoted(addr) + " is not loaded (is it in the catalog?)"};
    if (!type.as(obj.get())) throw Problem{"asset " + Quoted(addr) + " is not of the field's type"};
    return obj;
}

reflect::Value Vector(const json::Value& j, std::size_t n) {
    auto v = tree::Numbers(j, n);
    if (!v) throw Problem{"expected a list of " + std::to_string(n) + " numbers"};
    if (n == 2) return Vector2((*v)[0], (*v)[1]);
    if (n == 3) return Vector3((*v)[0], (*v)[1], (*v)[2]);
    return Vector4((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

// {"field": value, ...}: the fields it names, the others at the record's defaults.
reflect::Value Record(const json::Value& j, const TypeRef& type, Context& ctx) {
    const reflect::RecordInfo* r = reflect::Registry::Global().FindRecord(type.type);
    if (!r) throw Problem{"unsupported field"};
    if (!j.IsObject()) throw Problem{"expected an object of the fields of " + r->name};
    reflect::Value value = r->make();
    auto& fields = std::get<reflect::ValueList>(value);
    for (auto& [key, v] : j.members()) {
        std::size_t i = 0;
        while (i < r->fields.size() && r->fields[i].name != key) ++i;
        if (i == r->fields.size()) throw Problem{r->name + " has no field " + Quoted(key)};
        fields[i] = Convert(v, *r->fields[i].type, ctx);
    }
    return value;
}

reflect::Value Convert(const json::Value& j, const TypeRef& type, Context& ctx) {
    switch (type.kind) {
        case TypeKind::Bool:
            if (!j.IsBool()) throw Problem{"expected true or false"};
            return j.AsBool();
        case TypeKind::Integer:
        case TypeKind::Enum:
            if (j.type() == json::Type::Int) return j.AsInt64();
            // A whole double such as 3.0 is taken; one past the range of int64 is refused before the
            // conversion, which would be undefined.
            if (j.type() == json::Type::Double) {
                double d = j.AsDouble();
                if (d >= -0x1p63 && d < 0x1p63 && d == std::trunc(d)) return static_cast<std::int64_t>(d);
            }
            throw Problem{"expected a whole number"};
        case TypeKind::Number:
            if (!j.IsNumber()) throw Problem{"expected a number"};
            // Number fields are floats; a value past their range would not convert.
            tree::FloatOf(j);
            return j.AsDouble();
        case TypeKind::String:
            if (!j.IsString()) throw Problem{"expected a string"};
            return j.AsString();
        case TypeKind::Vector2:
            return Vector(j, 2);
        case TypeKind::Vector3:
            return Vector(j, 3);
        case TypeKind::Vector4:
            return Vector(j, 4);
        case TypeKind::Quaternion: {
            if (const json::Value* e = j.IsObject() ? j.Find("euler") : nullptr)
                return Euler(tree::Vec3(*e, "euler"));
            auto v = tree::Numbers(j, 4);
            if (!v) throw Problem{"expected a quaternion [x, y, z, w] or {\"euler\": [x, y, z]}"};
            return glm::normalize(Quaternion((*v)[3], (*v)[0], (*v)[1], (*v)[2]));
        }
        case TypeKind::Object:
            return Reference(j, type, ctx);
        case TypeKind::Asset:
            return AssetValue(j, type, ctx);
        case TypeKind::List: {
            if (!j.IsArray()) throw Problem{"expected a list"};
            reflect::ValueList out;
            for (auto& item : j.elements()) out.push_back(Convert(item, *type.element, ctx));
            return out;
        }
        case TypeKind::Record:
            return Record(j, type, ctx);
        default:
            break;
    }
    throw Problem{"unsupported field"};
}

// --- the walk over the tree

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
    if (!n.layer->IsString()) return *n.layer->ToInt32();
    const std::string& name = n.layer->AsString();
    int l = Engine::Current() ? Engine::Current()->layers().NameToLayer(name) : -1;
    if (l < 0) throw CatalogError(Where(ctx, n) + ": no layer named " + Quoted(name));
    return l;
}

const ObjectTreeAsset* NestedPrefab(const Node& n, const Context& ctx) {
    auto obj = ctx.assets ? ctx.assets(n.prefab) : nullptr;
    auto* asset = dynamic_cast<const ObjectTreeAsset*>(obj.get());
    if (!asset || asset->tree().kind() != ObjectTree::Kind::Prefab)
        throw CatalogError(Where(ctx, n) + ": prefab " + Quoted(n.prefab) + " is not a loaded prefab");
    return asset;
}

void CheckTree(const ObjectTree& tree, const reflect::Registry& types, const ObjectTree::AssetLookup& assets,
               int depth, std::size_t& objects);

void CheckComponent(Context& ctx, const Node& n, const ComponentNode& c) {
    const reflect::TypeInfo* type = ComponentType(ctx.types, c.type);
    if (!type) throw CatalogError(Where(ctx, n, &c) + ": no component type of that name");
    for (auto& [name, value] : c.fields) {
        try {
            Convert(*value, *FieldOf(*type, name).type, ctx);
        } catch (Problem& p) {
            throw CatalogError(Where(ctx, n, &c, name) + ": " + p.text);
        }
    }
}

// `depth` counts the levels above `nodes`: parents, and the prefab instances they were reached through.
void CheckNodes(Context& ctx, const std::vector<Node>& nodes, int depth) {
    for (auto& n : nodes) {
        if (depth > tree::kMaxHierarchyDepth)
            throw CatalogError(Where(ctx, n) + ": objects nested more than " +
                               std::to_string(tree::kMaxHierarchyDepth) +
                               " levels deep, nested prefabs included (a prefab containing itself?)");
        if (++ctx.objects > tree::kMaxObjects)
            throw CatalogError(Where(ctx, n) + ": more than " + std::to_string(tree::kMaxObjects) +
                               " objects, counting every instance of a nested prefab (a prefab containing "
                               "itself?)");
        LayerOf(n, ctx);
        if (!n.prefab.empty()) {
            CheckTree(NestedPrefab(n, ctx)->tree(), ctx.types, ctx.assets, depth + 1, ctx.objects);
            continue;
        }
        for (auto& c : n.components) CheckComponent(ctx, n, c);
        CheckNodes(ctx, n.children, depth + 1);
    }
}

void CheckTree(const ObjectTree& tree, const reflect::Registry& types, const ObjectTree::AssetLookup& assets,
               int depth, std::size_t& objects) {
    Context ctx{tree, types, assets, objects, {}, {}, {}, {}, false};
    const auto& roots = ObjectTree::Impl::RootsOf(tree);
    Index(ctx, roots);
    CheckNodes(ctx, roots, depth);
}

std::vector<GameObject*> BuildChecked(const ObjectTree& tree, Scene* scene, Transform* parent,
                                      const reflect::Registry& types, const ObjectTree::AssetLookup& assets,
                                      const std::function<void(const std::vector<GameObject*>&)>& place);

Component* AddComponent(GameObject& go, const reflect::TypeInfo& type) {
    if (type.type == typeid(Transform)) return go.transform();  // every object has its one transform
    std::unique_ptr<Object> o = type.make();
    return go.AddComponent(std::unique_ptr<Component>(static_cast<Component*>(o.release())));
}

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
        for (auto& c : n.components) {
            const reflect::TypeInfo* type = ComponentType(ctx.types, c.type);
            ctx.builtComponents[&c] = {AddComponent(*go, *type), type};
        }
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
            const Context::Built& built = ctx.builtComponents.at(&c);
            for (auto& [name, value] : c.fields) {
                try {
                    const reflect::Member& field = FieldOf(*built.type, name);
                    if (!field.setValue(built.component, Convert(*value, *field.type, ctx)))
                        throw Problem{"wrong type"};
                } catch (Problem& p) {
                    throw CatalogError(Where(ctx, n, &c, name) + ": " + p.text);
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
                                      const reflect::Registry& types, const ObjectTree::AssetLookup& assets,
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

void ObjectTree::Check(const reflect::Registry& types, const AssetLookup& assets) const {
    std::size_t objects = 0;
    CheckTree(*this, types, assets, 0, objects);
}

std::vector<GameObject*> ObjectTree::Build(
    Scene* scene, Transform* parent, const reflect::Registry& types, const AssetLookup& assets,
    const std::function<void(const std::vector<GameObject*>&)>& place) const {
    Check(types, assets);
    return BuildChecked(*this, scene, parent, types, assets, place);
}

}  // namespace engine::catalog
