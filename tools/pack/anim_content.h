// The pack step's part for animation content: the generated demo files ("generate" entries of the content
// description), the addresses controllers and skeletons need loaded first, and the checks run once every
// asset is known: models, clips, controllers and skeletons are read as the client reads them, a clip's
// paths must name objects of its "target", a controller's states must find their clips among its
// sources, a skeleton's bones must not loop. Each refusal names the file and the name at fault.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/bundle.h"
#include "engine/catalog/catalog_file.h"

namespace pack {

class AnimationContent {
public:
    static bool Handles(std::string_view type);
    // The bytes of generated entry `name`; throws PackError (prefixed with `where`) for an unknown one.
    static engine::catalog::Bytes Generated(const std::string& name, const std::string& where);
    static std::vector<std::string> Dependencies(const engine::catalog::AssetInfo& a,
                                                 const engine::catalog::Bytes& bytes);

    // Remembers what the checks need: the animation assets and the prefabs clips may target.
    void Add(const engine::catalog::AssetInfo& a, const engine::catalog::Bytes& bytes);
    // Throws PackError for the first asset that fails.
    void Check() const;

private:
    struct Entry {
        engine::catalog::AssetInfo info;
        engine::catalog::Bytes bytes;
    };
    std::map<std::string, Entry> byAddress_;
};

}  // namespace pack
