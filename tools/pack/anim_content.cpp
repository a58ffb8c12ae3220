/*
 * Reads animation assets with the engine's own readers during packing and refuses content whose
 * parts do not fit together. Add stores assets by address as the packer meets them. Check later
 * walks that map in three passes: models, then clips, which look up the models, then controllers
 * and skeletons, where controllers look up both. Check must run after the last Add, since an asset
 * may refer to one that was added later. Reader failures leave through Checked as PackError, so
 * callers see one kind of error.
 */
#include "tools/pack/anim_content.h"

#include <rapidjson/document.h>

#include <set>

#include "engine/anim/anim_assets.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/clip_file.h"
#include "engine/anim/model.h"
#include "engine/anim/skeleton_data.h"
#include "engine/catalog/asset_types.h"
#include "tools/figure/generated.h"
#include "tools/pack/pack.h"

namespace pack {
namespace {

using engine::catalog::AssetInfo;
using engine::catalog::Bytes;

// The length test comes first because the subtraction would wrap around for an s shorter than
// tail. Check uses the result to tell ReadGltfModel whether the model's file name ends in ".glb".
bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The readers' refusals as the pack step's.
template <class F>
auto Checked(F&& f) {
    try {
        return f();
    } catch (const PackError&) {
        // A PackError from inside f goes on unchanged instead of being rebuilt from its text by
        // the branch below.
        throw;
    } catch (const std::exception& e) {
        throw PackError(e.what());
    }
}

// Paths of a prefab's objects from its root ("" is the root), as an Animator on the root names them.
std::set<std::string> PrefabPaths(const Bytes& bytes, const std::string& file) {
    // Both the parser and the walk below avoid recursion, so deep nesting does not use up the call
    // stack. A root with a child "Body" that holds "Arm" gives "", "Body" and "Body/Arm"; the
    // root's own name is part of no path.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("root") || !doc["root"].IsObject())
        throw PackError(file + ": not a prefab");
    std::set<std::string> out{""};
    std::vector<std::pair<const rapidjson::Value*, std::string>> todo{{&doc["root"], ""}};
    while (!todo.empty()) {
        // Copies the pointer and the path before pop_back destroys the element. The pointer leads
        // into doc, which outlives the loop.
        auto [node, path] = todo.back();
        todo.pop_back();
        auto children = node->FindMember("children");
        if (children == node->MemberEnd() || !children->value.IsArray()) continue;
        for (auto& c : children->value.GetArray()) {
            if (!c.IsObject()) continue;
            auto n = c.FindMember("name");
            // A child without a string "name" counts as "GameObject". Siblings with the same name
            // share one path in the set.
            const std::string name =
                n != c.MemberEnd() && n->value.IsString() ? n->value.GetString() : "GameObject";
            const std::string p = path.empty() ? name : path + "/" + name;
            out.insert(p);
            todo.emplace_back(&c, p);
        }
    }
    return out;
}

// Starts with "" as PrefabPaths does, so a curve on the root itself passes for either kind of
// target.
std::set<std::string> ModelPaths(const engine::Model& m) {
    std::set<std::string> out{""};
    for (std::size_t i = 0; i < m.nodes.size(); ++i) out.insert(m.PathOf(static_cast<int>(i)));
    return out;
}

std::string NameOf(const AssetInfo& a) {
    return engine::catalog::AssetNameOf(a);
}

}  // namespace

bool AnimationContent::Handles(std::string_view type) {
    return type == "model" || type == "clip" || type == "controller" || type == "skeleton";
}

Bytes AnimationContent::Generated(const std::string& name, const std::string& where) {
    auto bytes = demo::Generate(name);
    if (!bytes) throw PackError(where + ": nothing generates \"" + name + "\"");
    return *bytes;
}

std::vector<std::string> AnimationContent::Dependencies(const AssetInfo& a, const Bytes& bytes) {
    return Checked([&] { return engine::anim::DependenciesOf(a.type, bytes, a.entry); });
}

void AnimationContent::Add(const AssetInfo& a, const Bytes& bytes) {
    // Keeps copies, as the packer moves its own info and bytes on afterwards. Prefabs are kept as
    // possible clip targets, textures so that a skeleton's texture can be looked up.
    if (Handles(a.type) || a.type == "prefab" || a.type == "texture") byAddress_[a.address] = {a, bytes};
}

void AnimationContent::Check() const {
    // Models first: clips and controllers are checked against them.
    std::map<std::string, std::shared_ptr<engine::Model>> models;
    std::map<std::string, std::shared_ptr<engine::AnimationClip>> clips;
    for (const auto& [address, e] : byAddress_)
        if (e.info.type == "model")
            models[address] = Checked([&] {
                return engine::ReadGltfModel(e.bytes, EndsWith(e.info.entry, ".glb"), NameOf(e.info),
                                             e.info.entry);
            });
    // Needs a pass of its own because the map runs in address order: a controller at "a/move"
    // would come before its clip at "b/run".
    for (const auto& [address, e] : byAddress_) {
        if (e.info.type != "clip") continue;
        const auto clip =
            Checked([&] { return engine::ReadClipFile(e.bytes, e.info.entry, NameOf(e.info)); });
        clips[address] = clip.clip;
        // A clip without a target is only read; its curve paths are compared with nothing.
        if (clip.target.empty()) continue;
        auto target = byAddress_.find(clip.target);
        std::set<std::string> paths;
        if (auto m = models.find(clip.target); m != models.end())
            paths = ModelPaths(*m->second);
        else if (target != byAddress_.end() && target->second.info.type == "prefab")
            paths = PrefabPaths(target->second.bytes, target->second.info.entry);
        else
            throw PackError(e.info.entry + ": \"target\" \"" + clip.target +
                            "\" is not a prefab or model of the content");
        for (const auto& curve : clip.clip->curves)
            if (!paths.count(curve.path))
                throw PackError(e.info.entry + ": clip \"" + clip.clip->Name() + "\" animates \"" +
                                curve.path + "\", which is no object of \"" + clip.target + "\"");
    }
    for (const auto& [address, e] : byAddress_) {
        if (e.info.type == "controller") {
            auto file =
                Checked([&] { return engine::ReadControllerFile(e.bytes, e.info.entry, NameOf(e.info)); });
            std::vector<std::shared_ptr<engine::AnimationClip>> sources;
            // A model source brings in all its clips, a clip source just itself: a model with
            // three clips plus one single clip hands four to ResolveClips.
            for (const std::string& s : file.clipSources) {
                if (auto m = models.find(s); m != models.end())
                    sources.insert(sources.end(), m->second->clips.begin(), m->second->clips.end());
                else if (auto c = clips.find(s); c != clips.end())
                    sources.push_back(c->second);
                else
                    throw PackError(e.info.entry + ": \"clips\" names \"" + s +
                                    "\", which is no model or clip");
            }
            Checked([&] {
                // Called for its exceptions alone; the resolved controller is local and dropped at
                // the end of this branch.
                engine::ResolveClips(*file.controller, sources, e.info.entry);
                return 0;
            });
        } else if (e.info.type == "skeleton") {
            auto data =
                Checked([&] { return engine::ReadSkeletonFile(e.bytes, e.info.entry, NameOf(e.info)); });
            // Finds only assets passed to Add, and the packer does not pass built-ins, so the
            // texture has to come from a bundle.
            auto tex = byAddress_.find(data->textureAddress);
            if (tex == byAddress_.end() || tex->second.info.type != "texture")
                throw PackError(e.info.entry + ": \"texture\" \"" + data->textureAddress +
                                "\" is not a texture");
        }
    }
}

}  // namespace pack
