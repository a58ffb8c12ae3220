/*
 * Teaches the asset catalog to load animation assets. Each loader works in two halves: the outer
 * function parses the bytes and captures the result, and the finish function it returns completes
 * that result with what needs the main thread or other loaded assets. DependenciesOf parses
 * controller and skeleton files for the same addresses that their finish functions later look up,
 * so both sides must keep agreeing on what a dependency is.
 */
#include "engine/anim/anim_assets.h"

#include "engine/anim/animator.h"
#include "engine/anim/clip_file.h"
#include "engine/anim/model_root.h"
#include "engine/anim/skeleton_data.h"
#include "engine/anim/ui_skeleton.h"
#include "engine/anim/world_skeleton.h"
#include "engine/catalog/asset_types.h"

namespace engine::anim {
namespace {

using catalog::AssetFinish;
using catalog::AssetInfo;
using catalog::Bytes;
using catalog::CatalogError;

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The readers' errors as the catalog's.
template <class F>
auto Catalogued(F&& f) {
    // A CatalogError goes on unchanged; other standard exceptions are wrapped with their text
    // kept. Anything not derived from std::exception passes straight through.
    try {
        return f();
    } catch (const CatalogError&) {
        throw;
    } catch (const std::exception& e) {
        throw CatalogError(e.what());
    }
}


}  // namespace

std::vector<std::string> DependenciesOf(std::string_view type, std::span<const std::uint8_t> bytes,
                                        const std::string& file) {
    // The file is parsed in full just for its addresses, so a malformed one already throws here,
    // as the reader's own error and not through Catalogued. The empty name goes to an object that
    // is dropped on return.
    if (type == "controller") return ReadControllerFile(bytes, file, "").clipSources;
    if (type == "skeleton") return {ReadSkeletonFile(bytes, file, "")->textureAddress};
    return {};
}

void RegisterAnimationTypes() {
    catalog::RegisterAssetType("model", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        auto model = Catalogued([&] {
            return ReadGltfModel(bytes, EndsWith(info.entry, ".glb"), catalog::AssetNameOf(info), info.entry);
        });
        // Materials belong to the main thread, where shaders live.
        return [model](const catalog::ObjectTree::AssetLookup&) {
            model->MakeMaterials();
            return model;
        };
    });
    catalog::RegisterAssetType("clip", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        auto clip =
            Catalogued([&] { return ReadClipFile(bytes, info.entry, catalog::AssetNameOf(info)).clip; });
        return [clip](const catalog::ObjectTree::AssetLookup&) { return clip; };
    });
    catalog::RegisterAssetType("controller", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        auto file = std::make_shared<ControllerFile>(
            Catalogued([&] { return ReadControllerFile(bytes, info.entry, catalog::AssetNameOf(info)); }));
        const std::string entry = info.entry;
        return [file, entry](const catalog::ObjectTree::AssetLookup& deps) -> std::shared_ptr<Object> {
            std::vector<std::shared_ptr<AnimationClip>> clips;
            // Clips are gathered in the order of the addresses, all of a model's or the single one
            // of a clip file. ResolveClips takes the first match, so with two clips of one name
            // the earlier address wins. A null lookup result fails both casts and ends in the
            // throw.
            for (const std::string& address : file->clipSources) {
                auto obj = deps(address);
                if (auto model = std::dynamic_pointer_cast<Model>(obj))
                    clips.insert(clips.end(), model->clips.begin(), model->clips.end());
                else if (auto clip = std::dynamic_pointer_cast<AnimationClip>(obj))
                    clips.push_back(clip);
                else
                    throw CatalogError(entry + ": \"" + address + "\" is not a loaded model or clip");
            }
            Catalogued([&] {
                ResolveClips(*file->controller, clips, entry);
                return 0;
            });
            return file->controller;
        };
    });
    catalog::RegisterAssetType("skeleton", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        auto data =
            Catalogued([&] { return ReadSkeletonFile(bytes, info.entry, catalog::AssetNameOf(info)); });
        const std::string entry = info.entry;
        return [data, entry](const catalog::ObjectTree::AssetLookup& deps) -> std::shared_ptr<Object> {
            auto tex = std::dynamic_pointer_cast<Texture>(deps(data->textureAddress));
            if (!tex)
                throw CatalogError(entry + ": \"" + data->textureAddress + "\" is not a loaded texture");
            data->SetTexture(tex);
            return data;
        };
    });
}

}  // namespace engine::anim
