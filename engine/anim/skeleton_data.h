// SkeletonData: a 2D skeleton of our own format: bones in a hierarchy, slots drawing image attachments
// (rectangles of one texture) on the bones, and animations of rotate, translate, scale and attachment
// timelines. Read from skeleton files (JSON; docs/animation.md has the format); a SkeletonPlayer poses and
// plays one. Units are the file's (y up, degrees counterclockwise).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/color.h"
#include "engine/render/texture.h"

namespace engine {

struct SkeletonBone {
    std::string name;
    int parent = -1;  // parents come before their children
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SkeletonAttachment {
    std::string name;
    std::string region;
    float x = 0, y = 0, rotation = 0, width = 0,
          height = 0;        // the rectangle's centre, turn and size on its bone
    Vector4 uv{0, 0, 1, 1};  // u0, v0, u1, v1 in the texture (set by SetTexture)
};

struct SkeletonSlot {
    std::string name;
    int bone = 0;
    Color color{1, 1, 1, 1};
    int attachment = -1;  // the setup pose's, into `attachments`
    std::vector<SkeletonAttachment> attachments;
    int FindAttachment(std::string_view name) const;
};

struct SkeletonTimeline {
    enum class Kind { Rotate, Translate, Scale, Attachment };
    Kind kind = Kind::Rotate;
    int target = 0;  // a bone, or a slot for attachment timelines
    std::vector<float> times;
    std::vector<Vector2> values;   // rotate: degrees in x; translate: offsets; scale: factors
    std::vector<int> attachments;  // attachment timelines: into the slot's attachments, -1 for none
};

struct SkeletonAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkeletonTimeline> timelines;
};

struct SkeletonRegion {
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;  // pixels of the picture, origin at its top-left corner
};

class SkeletonData final : public Object {
public:
    explicit SkeletonData(std::string name) : Object(std::move(name)) {}

    std::vector<SkeletonBone> bones;
    std::vector<SkeletonSlot> slots;  // in drawing order
    std::vector<SkeletonAnimation> animations;
    std::vector<SkeletonRegion> regions;
    std::string textureAddress;

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    int FindAnimation(std::string_view name) const;

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Sets the texture and every attachment's texture coordinates from its region.
    void SetTexture(std::shared_ptr<Texture> texture);

private:
    std::shared_ptr<Texture> texture_;
};

// Reads a skeleton file. Throws std::runtime_error "<file>: ..." naming what is wrong: a bone whose parents
// lead back to it, a parent, bone, slot, region or attachment named but not defined, a timeline key out of
// order or past its animation's duration, a number that is not finite.
std::shared_ptr<SkeletonData> ReadSkeletonFile(std::span<const std::uint8_t> bytes, const std::string& file,
                                               std::string name);

}  // namespace engine
