// Reading a prefab or scene file into its nodes. Nothing here touches an engine object, so it runs on a
// worker; the checks that need the component types wait for tree_build.cpp.
#include "engine/catalog/object_tree.h"

#include <cmath>
#include <limits>
#include <set>

#include "engine/catalog/catalog_file.h"
#include "engine/catalog/tree_nodes.h"
#include "engine/core/layers.h"

namespace engine::catalog {

namespace tree {

// Callers check IsNumber first. A Problem carries just the text; ReadNode and Parse put the object
// and the file in front of it.
float FloatOf(const json::Value& j) {
    double d = j.AsDouble();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
        throw Problem{"numbers must be within the range of a float"};
    return static_cast<float>(d);
}

// Empty when `j` is not a list of exactly `n` numbers, which lets the caller word the message. A
// number too large for a float throws from FloatOf instead.
std::optional<std::vector<float>> Numbers(const json::Value& j, std::size_t n) {
    if (!j.IsArray() || j.size() != n) return std::nullopt;
    std::vector<float> out;
    for (auto& v : j.elements()) {
        if (!v.IsNumber()) return std::nullopt;
        out.push_back(FloatOf(v));
    }
    return out;
}

Vector3 Vec3(const json::Value& j, const char* what) {
    auto n = Numbers(j, 3);
    if (!n) throw Problem{std::string(what) + " must be a list of 3 numbers"};
    return {(*n)[0], (*n)[1], (*n)[2]};
}

}  // namespace tree

namespace {

using tree::ComponentNode;
using tree::Node;
using tree::Problem;
using tree::Quoted;

// The addresses a file names, each once, in order of first mention.
struct Addresses {
    // Refers to the tree's own list, so Add fills the result directly, while `seen` lasts only as
    // long as the parse.
    std::vector<std::string>& list;
    std::set<std::string> seen;
    void Add(const std::string& address) {
        // insert reports true only for a new address, so mentions of a, b, a leave the list a, b.
        if (seen.insert(address).second) list.push_back(address);
    }
    // Every {"asset": address} inside a field value.
    void Collect(const json::Value& j) {
        if (j.IsObject()) {
            // An object with a string "asset" is a reference and ends the search there. With any
            // other "asset" value it is walked like a plain object.
            if (const json::Value* a = j.Find("asset"); a && a->IsString()) return Add(a->AsString());
            for (auto& [k, v] : j.members()) Collect(v);
        } else if (j.IsArray()) {
            for (auto& v : j.elements()) Collect(v);
        }
    }
};

// ReadNode refuses a key that is not in this set, so a new setting has to be added here as well as
// where it is read.
const std::set<std::string, std::less<>>& NodeKeys() {
    static const std::set<std::string, std::less<>> keys = {"id",       "name",     "layer",  "tag",
                                                            "active",   "position", "rotation", "euler",
                                                            "scale",    "prefab",   "components", "children"};
    return keys;
}

// The object's own settings: id, layer, tag, active flag, transform, and the prefab it instantiates.
void ReadSettings(const json::Value& j, Node& n, Addresses& addresses) {
    if (const json::Value* v = j.Find("id")) {
        if (!v->IsString() || v->AsString().empty()) throw Problem{"id must be a non-empty string"};
        n.id = v->AsString();
    }
    if (const json::Value* v = j.Find("layer")) {
        if (!v->IsString() && !v->IsInteger()) throw Problem{"layer must be a number or a layer name"};
        // ToInt32 is tested before it is dereferenced, so an integer too big for 32 bits gets the
        // same message as -1. A layer name passes unchecked here.
        if (!v->IsString() && (!v->ToInt32() || *v->ToInt32() < 0 || *v->ToInt32() >= Layers::kCount))
            throw Problem{"layer must be 0 to 31"};
        // Points into the parsed document, which Impl holds, so the document must stay unchanged
        // for as long as the nodes are used.
        n.layer = v;
    }
    if (const json::Value* v = j.Find("tag")) {
        if (!v->IsString()) throw Problem{"tag must be a string"};
        n.tag = v->AsString();
    }
    if (const json::Value* v = j.Find("active")) {
        if (!v->IsBool()) throw Problem{"active must be true or false"};
        n.active = v->AsBool();
        // Tells a written flag from the default, which `active` alone could not.
        n.activeGiven = true;
    }
    if (const json::Value* v = j.Find("position")) n.position = tree::Vec3(*v, "position");
    if (const json::Value* v = j.Find("scale")) n.scale = tree::Vec3(*v, "scale");
    if (const json::Value* v = j.Find("euler")) n.rotation = Euler(tree::Vec3(*v, "euler"));
    // Read after "euler", so when a file gives both, the quaternion wins, though the euler list
    // must still be well formed.
    if (const json::Value* v = j.Find("rotation")) {
        auto q = tree::Numbers(*v, 4);
        if (!q) throw Problem{"rotation must be a quaternion [x, y, z, w]"};
        // The file lists x, y, z, w but the constructor takes w first: [0, 0, 0, 1] becomes
        // Quaternion(1, 0, 0, 0), no rotation.
        n.rotation = glm::normalize(Quaternion((*q)[3], (*q)[0], (*q)[1], (*q)[2]));
    }
    if (const json::Value* v = j.Find("prefab")) {
        if (!v->IsString()) throw Problem{"prefab must be an address"};
        n.prefab = v->AsString();
        // Presence is what counts, so even an empty list beside "prefab" is refused.
        if (j.Find("components") || j.Find("children"))
            throw Problem{"a prefab instance has no components or children of its own"};
        addresses.Add(n.prefab);
    }
}

// One entry of "components": its type, its id and its field values, which stay JSON until the type's
// fields are known.
ComponentNode ReadComponent(const json::Value& c, Addresses& addresses) {
    ComponentNode cn;
    if (!c.IsObject()) throw Problem{"every component must be an object"};
    const json::Value* type = c.Find("type");
    if (!type || !type->IsString()) throw Problem{"a component has no \"type\""};
    cn.type = type->AsString();
    // The type is read before the loop so that this prefix is ready wherever "type" stands among
    // the keys. A full message nests as file, object path, component, problem.
    const std::string at = "component " + Quoted(cn.type) + ": ";
    for (auto& [key, v] : c.members()) {
        if (key == "type") continue;
        if (key == "id") {
            if (!v.IsString()) throw Problem{at + "id must be a string"};
            cn.id = v.AsString();
        } else if (key == "fields") {
            if (!v.IsObject()) throw Problem{at + "fields must be an object"};
            for (auto& [name, value] : v.members()) {
                // Keeps a pointer to the value and not a copy; it too relies on the document
                // living in Impl.
                cn.fields.emplace_back(name, &value);
                addresses.Collect(value);
            }
        } else {
            throw Problem{at + "unknown key " + Quoted(key)};
        }
    }
    return cn;
}

// Reads an object and everything under it, depth first: settings, then components, then children.
// That order also fixes the order in which addresses are first mentioned.
Node ReadNode(const json::Value& j, const std::string& parentPath, Addresses& addresses) {
    Node n;
    // This check and the one on the name come before the path is known, so their problems name no
    // object.
    if (!j.IsObject()) throw Problem{"every object must be a JSON object"};
    if (const json::Value* name = j.Find("name")) {
        if (!name->IsString()) throw Problem{"object name must be a string"};
        n.name = name->AsString();
        n.nameGiven = true;
    }
    // A root's path is its bare name; a child B of A gets "A/B".
    n.path = parentPath.empty() ? n.name : parentPath + "/" + n.name;
    // Problems below name this object; those of its children name themselves.
    try {
        // Refusing unknown keys makes a misspelt setting an error where it would otherwise be
        // silently dropped.
        for (auto& [key, v] : j.members())
            if (!NodeKeys().count(key)) throw Problem{"unknown key " + Quoted(key)};
        ReadSettings(j, n, addresses);
        if (const json::Value* list = j.Find("components")) {
            if (!list->IsArray()) throw Problem{"components must be a list"};
            for (auto& c : list->elements()) n.components.push_back(ReadComponent(c, addresses));
        }
        // Checked inside the try, though the list is read after it, so that the message names this
        // object.
        if (const json::Value* list = j.Find("children"); list && !list->IsArray())
            throw Problem{"children must be a list"};
    } catch (Problem& p) {
        throw Problem{"object " + Quoted(n.path) + ": " + p.text};
    }
    // Outside the try because each ancestor would otherwise add its own prefix: a problem in A/B/C
    // would name three objects.
    if (const json::Value* list = j.Find("children"))
        for (auto& c : list->elements()) n.children.push_back(ReadNode(c, n.path, addresses));
    return n;
}

}  // namespace

// Defined here because the header only declares Impl, and destroying the unique_ptr needs the
// complete type.
ObjectTree::~ObjectTree() = default;

std::shared_ptr<const ObjectTree> ObjectTree::Parse(std::span<const std::uint8_t> bytes, std::string file,
                                                    Kind kind) {
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<ObjectTree> t(new ObjectTree);
    t->file_ = std::move(file);
    t->kind_ = kind;
    t->impl_ = std::make_unique<Impl>();
    // The document is parsed straight into Impl, its final place, before any node takes a pointer
    // into it.
    auto& doc = t->impl_->doc;
    // The reading below recurses, so the depth is bounded before it starts.
    json::ReadOptions options;
    options.maxDepth = tree::kMaxJsonDepth;
    try {
        doc = json::Value::Parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, options);
    } catch (const json::ParseError& e) {
        throw CatalogError(t->file_ + ": not JSON: " + e.reason() + " at " + e.Where());
    }
    if (!doc.IsObject()) throw CatalogError(t->file_ + ": must be a JSON object");
    Addresses addresses{t->addresses_, {}};
    try {
        if (kind == Kind::Prefab) {
            const json::Value* root = doc.Find("root");
            if (!root) throw Problem{"a prefab needs a \"root\" object"};
            t->impl_->roots.push_back(ReadNode(*root, "", addresses));
            // A prefab has exactly one root, and the tree takes its name from it.
            t->name_ = t->impl_->roots[0].name;
        } else {
            const json::Value* name = doc.Find("name");
            if (!name || !name->IsString()) throw Problem{"a scene needs a \"name\""};
            t->name_ = name->AsString();
            const json::Value* objects = doc.Find("objects");
            if (!objects || !objects->IsArray()) throw Problem{"a scene needs an \"objects\" list"};
            for (auto& o : objects->elements()) t->impl_->roots.push_back(ReadNode(o, "", addresses));
        }
    } catch (Problem& p) {
        // The half-read tree is dropped with `t`, so a caller gets either a complete tree or an
        // exception.
        throw CatalogError(t->file_ + ": " + p.text);
    }
    return t;
}

}  // namespace engine::catalog
