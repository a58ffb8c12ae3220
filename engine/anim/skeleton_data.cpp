/*
 * Reads a 2D skeleton from JSON into SkeletonData, and fits its attachments to a texture.
 * ReadSkeletonFile goes through regions, bones, slots with their attachments, and then animations,
 * because each part looks up names in the parts before it. Bones are sorted before a slot or
 * timeline refers to them, so the stored indices are those of the final order. The first thing
 * found wrong throws, and the half-built data is dropped. SetTexture works on the finished data,
 * turning region rectangles into texture coordinates.
 */
#include "engine/anim/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/anim/json_read.h"

namespace engine {

namespace {

using anim_json::Json;
using anim_json::Reader;

// A linear search for the first element whose `name` matches, or -1. Since only the first is ever
// found, the reader refuses repeated bone and slot names.
template <class T>
int IndexByName(const std::vector<T>& list, std::string_view name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int>(i);
    return -1;
}

// Bones in parents-first order. A bone's parent chain must end at a root: one that comes back to the bone
// is a loop, and the file is refused naming the bone.
std::vector<SkeletonBone> SortBones(const Reader& r, std::vector<SkeletonBone> bones,
                                    const std::vector<std::string>& parents) {
    // `parents` runs parallel to `bones`: the name at index i belongs to bone i, and an empty one
    // marks a root. The caller has already refused repeated names, so each parent name means one
    // bone.
    const std::size_t n = bones.size();
    std::vector<int> parent(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        if (parents[i].empty()) continue;
        parent[i] = IndexByName(bones, parents[i]);
        if (parent[i] < 0)
            throw r.Fail("bone \"" + bones[i].name + "\": parent \"" + parents[i] + "\" is not a bone");
    }
    std::vector<int> depth(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        // Walk up until a bone of known depth or a root; more steps than bones means a loop.
        std::vector<int> chain;
        int b = static_cast<int>(i);
        while (b >= 0 && depth[static_cast<std::size_t>(b)] < 0) {
            chain.push_back(b);
            if (chain.size() > n)
                throw r.Fail("bone \"" + bones[i].name +
                             "\": its parents lead back to it (a loop in the bones)");
            b = parent[static_cast<std::size_t>(b)];
        }
        // The walk ended past a root, where d is -1 so that the root gets 0, or at a bone of known
        // depth. The chain runs from child to ancestor, so it is numbered backwards: for hand, arm
        // under a body of depth 0, arm gets 1 and hand 2.
        int d = b < 0 ? -1 : depth[static_cast<std::size_t>(b)];
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth[static_cast<std::size_t>(*it)] = ++d;
    }
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
    // A parent's depth is one less than its child's, so sorting by depth puts it first. The stable
    // sort keeps the file's order among bones of equal depth.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return depth[static_cast<std::size_t>(a)] < depth[static_cast<std::size_t>(b)];
    });
    // `order` maps new to old, and this is its inverse, needed to renumber the parents: an order
    // of 2, 0, 1 gives old bone 2 the new index 0, bone 0 the index 1 and bone 1 the index 2.
    std::vector<int> newIndex(n);
    for (std::size_t i = 0; i < n; ++i) newIndex[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    std::vector<SkeletonBone> out;
    for (int old : order) {
        // Each old index occurs once in `order`, so no bone is moved from twice; the parents come
        // from the index table, not from the moved names.
        SkeletonBone b = std::move(bones[static_cast<std::size_t>(old)]);
        const int p = parent[static_cast<std::size_t>(old)];
        b.parent = p < 0 ? -1 : newIndex[static_cast<std::size_t>(p)];
        out.push_back(std::move(b));
    }
    return out;
}

// Keys [time, v...] of one timeline, in order and within the animation.
template <class F>
void ReadKeys(const Reader& r, const Json& keys, const std::string& where, float duration,
              SkeletonTimeline& t, std::size_t width, F&& value) {
    if (!keys.IsArray()) throw r.Fail(where + " must be a list of keys");
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string at = where + ": key " + std::to_string(k);
        const Json& entry = keys.elements()[k];
        // `width` is the number of values after the time. This check is what lets the `value`
        // callbacks index key[1] up to key[width] without a test of their own.
        if (!entry.IsArray() || entry.size() != width + 1)
            throw r.Fail(at + " must be [time" + std::string(width == 2 ? ", x, y]" : ", value]"));
        const auto& key = entry.elements();
        const float time = r.ToFloat(key[0], at);
        // Both ends are allowed, so an animation of duration 0 can still hold one key at time 0.
        if (time < 0 || time > duration) throw r.Fail(at + ": its time is outside the animation's duration");
        // Times must rise strictly; two keys at the same time are refused.
        if (!t.times.empty() && !(time > t.times.back()))
            throw r.Fail(at + ": its time is not after the key before it");
        // `value` must append exactly one entry for this time, so that the times and the values
        // stay parallel. An empty key list leaves both empty.
        t.times.push_back(time);
        value(key, at);
    }
}

}  // namespace

int SkeletonSlot::FindAttachment(std::string_view n) const {
    return IndexByName(attachments, n);
}

int SkeletonData::FindBone(std::string_view n) const {
    return IndexByName(bones, n);
}
int SkeletonData::FindSlot(std::string_view n) const {
    return IndexByName(slots, n);
}
int SkeletonData::FindAnimation(std::string_view n) const {
    return IndexByName(animations, n);
}

void SkeletonData::SetTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    // Without a texture the size counts as 1 by 1, which keeps the divisions below defined.
    const float w = texture_ ? float(texture_->width()) : 1, h = texture_ ? float(texture_->height()) : 1;
    for (auto& slot : slots)
        for (auto& a : slot.attachments) {
            const int r = IndexByName(regions, a.region);
            // An attachment whose region is not found keeps the uv it had.
            if (r < 0) continue;
            // For a region at 0, 0 of 32 by 16 in a 64 by 64 texture, the uv is (0, 0.75, 0.5, 1):
            // left, bottom, right, top.
            const SkeletonRegion& g = regions[static_cast<std::size_t>(r)];
            // Regions count rows from the picture's top; textures from their bottom.
            a.uv = Vector4(g.x / w, 1 - (g.y + g.height) / h, (g.x + g.width) / w, 1 - g.y / h);
        }
}

std::shared_ptr<SkeletonData> ReadSkeletonFile(std::span<const std::uint8_t> bytes, const std::string& file,
                                               std::string name) {
    Reader r(file);
    // Has to live to the end of the function, since the loops below hold references into it.
    const Json doc = r.Parse(bytes);
    auto data = std::make_shared<SkeletonData>(std::move(name));
    SkeletonData& d = *data;
    // Only the address is recorded here; the uv rectangles are worked out when SetTexture is
    // called.
    d.textureAddress = r.String(doc, "texture", "", true);

    for (auto& [regionName, rect] : r.Object(doc, "regions", "", false).members()) {
        SkeletonRegion g;
        g.name = regionName;
        const std::string at = "region \"" + g.name + "\"";
        if (!rect.IsArray() || rect.size() != 4) throw r.Fail(at + " must be [x, y, width, height]");
        const auto& v = rect.elements();
        g.x = r.ToFloat(v[0], at);
        g.y = r.ToFloat(v[1], at);
        g.width = r.ToFloat(v[2], at);
        g.height = r.ToFloat(v[3], at);
        // The corner may be at 0, but the size must be above 0. The far edges are not compared
        // with the picture, whose size is not known at this point.
        if (g.x < 0 || g.y < 0 || g.width <= 0 || g.height <= 0)
            throw r.Fail(at + ": a rectangle of no size");
        d.regions.push_back(std::move(g));
    }

    // Parents are kept as names at first, because a bone may be listed before its parent;
    // SortBones resolves them once all the bones are known.
    std::vector<SkeletonBone> bones;
    std::vector<std::string> parents;
    for (auto& j : r.Array(doc, "bones", "", true).elements()) {
        if (!j.IsObject()) throw r.Fail("every bone must be an object");
        SkeletonBone b;
        b.name = r.String(j, "name", "bone", true);
        const std::string at = "bone \"" + b.name + "\"";
        // Parents, slots and timelines refer to bones by name, so a second bone of the same name
        // could never be reached.
        if (IndexByName(bones, b.name) >= 0) throw r.Fail(at + " is named twice");
        b.x = r.Number(j, "x", at, 0);
        b.y = r.Number(j, "y", at, 0);
        b.rotation = r.Number(j, "rotation", at, 0);
        b.scaleX = r.Number(j, "scaleX", at, 1);
        b.scaleY = r.Number(j, "scaleY", at, 1);
        parents.push_back(r.String(j, "parent", at, false));
        bones.push_back(std::move(b));
    }
    if (bones.empty()) throw r.Fail("a skeleton needs at least one bone");
    // Sorting changes the indices, so it must happen before the slots and timelines store any.
    d.bones = SortBones(r, std::move(bones), parents);

    const auto& attachments = r.Object(doc, "attachments", "", false);
    std::vector<std::string> setup;
    for (auto& j : r.Array(doc, "slots", "", false).elements()) {
        if (!j.IsObject()) throw r.Fail("every slot must be an object");
        SkeletonSlot s;
        s.name = r.String(j, "name", "slot", true);
        const std::string at = "slot \"" + s.name + "\"";
        // The slot itself is not in the list yet, so this finds only an earlier one.
        if (d.FindSlot(s.name) >= 0) throw r.Fail(at + " is named twice");
        const std::string bone = r.String(j, "bone", at, true);
        s.bone = d.FindBone(bone);
        if (s.bone < 0) throw r.Fail(at + ": bone \"" + bone + "\" is not a bone");
        if (const Json* c = r.Find(j, "color")) {
            if (!c->IsArray() || c->size() != 4) throw r.Fail(at + ": \"color\" must be [r, g, b, a]");
            for (std::size_t i = 0; i < 4; ++i)
                s.color[static_cast<int>(i)] = r.ToFloat(c->elements()[i], at);
        }
        // Attachments are grouped in the file by slot name; a slot without a group simply has
        // none.
        for (auto& [attachmentName, attachment] :
             r.Object(attachments, s.name, "attachments", false).members()) {
            SkeletonAttachment a;
            a.name = attachmentName;
            const std::string aat = at + ": attachment \"" + a.name + "\"";
            if (!attachment.IsObject()) throw r.Fail(aat + " must be an object");
            a.region = r.String(attachment, "region", aat, true);
            if (IndexByName(d.regions, a.region) < 0)
                throw r.Fail(aat + ": region \"" + a.region + "\" is not a region");
            a.x = r.Number(attachment, "x", aat, 0);
            a.y = r.Number(attachment, "y", aat, 0);
            a.rotation = r.Number(attachment, "rotation", aat, 0);
            // The check above has shown that the region exists, so the index cannot be -1.
            const SkeletonRegion& g = d.regions[static_cast<std::size_t>(IndexByName(d.regions, a.region))];
            // The size defaults to the region's own, one unit per pixel: a region of 32 by 16
            // gives an attachment of 32 by 16.
            a.width = r.Number(attachment, "width", aat, g.width);
            a.height = r.Number(attachment, "height", aat, g.height);
            s.attachments.push_back(std::move(a));
        }
        // Looked up only after the slot's attachments are read, as the index points into them. If
        // it is absent or empty, the slot keeps its default.
        const std::string first = r.String(j, "attachment", at, false);
        if (!first.empty()) {
            s.attachment = s.FindAttachment(first);
            if (s.attachment < 0)
                throw r.Fail(at + ": attachment \"" + first + "\" is not one of the slot's");
        }
        d.slots.push_back(std::move(s));
    }
    // The loop above asks only for groups named after slots, so a misspelt slot name here would
    // otherwise pass unnoticed.
    for (auto& [slotName, slotAttachments] : attachments.members())
        if (d.FindSlot(slotName) < 0) throw r.Fail("attachments: slot \"" + slotName + "\" is not a slot");

    for (auto& [animationName, animation] : r.Object(doc, "animations", "", false).members()) {
        SkeletonAnimation anim;
        anim.name = animationName;
        const std::string at = "animation \"" + anim.name + "\"";
        if (!animation.IsObject()) throw r.Fail(at + " must be an object");
        // Found by hand because Number would quietly put a fallback in place of a missing
        // duration.
        const Json* dur = r.Find(animation, "duration");
        if (!dur) throw r.Fail(at + ": \"duration\" is missing");
        anim.duration = r.ToFloat(*dur, at + ": \"duration\"");
        if (anim.duration < 0) throw r.Fail(at + ": \"duration\" must not be negative");
        for (auto& [boneName, boneTimelines] : r.Object(animation, "bones", at, false).members()) {
            const std::string bat = at + ": bone \"" + boneName + "\"";
            const int bone = d.FindBone(boneName);
            if (bone < 0) throw r.Fail(bat + " is not a bone");
            if (!boneTimelines.IsObject()) throw r.Fail(bat + " must be an object of timelines");
            for (auto& [kind, keys] : boneTimelines.members()) {
                SkeletonTimeline t;
                t.target = bone;
                // Translate and scale keys carry x and y; rotate lowers this to a single value.
                std::size_t width = 2;
                if (kind == "rotate") {
                    t.kind = SkeletonTimeline::Kind::Rotate;
                    width = 1;
                } else if (kind == "translate") {
                    t.kind = SkeletonTimeline::Kind::Translate;
                } else if (kind == "scale") {
                    t.kind = SkeletonTimeline::Kind::Scale;
                } else {
                    throw r.Fail(bat + ": timeline \"" + kind + "\" is not rotate, translate or scale");
                }
                ReadKeys(r, keys, bat + ": " + kind, anim.duration, t, width,
                         [&](const std::vector<Json>& key, const std::string& k) {
                             // Rotation uses the first component alone: the key [0.5, 90] stores
                             // (90, 0). key[2] is read only when the width is 2, as it does not
                             // exist otherwise.
                             t.values.emplace_back(r.ToFloat(key[1], k),
                                                   width == 2 ? r.ToFloat(key[2], k) : 0.0f);
                         });
                anim.timelines.push_back(std::move(t));
            }
        }
        for (auto& [slotName, slotTimelines] : r.Object(animation, "slots", at, false).members()) {
            const std::string sat = at + ": slot \"" + slotName + "\"";
            const int slot = d.FindSlot(slotName);
            if (slot < 0) throw r.Fail(sat + " is not a slot");
            if (!slotTimelines.IsObject()) throw r.Fail(sat + " must be an object of timelines");
            for (auto& [kind, keys] : slotTimelines.members()) {
                if (kind != "attachment") throw r.Fail(sat + ": timeline \"" + kind + "\" is not attachment");
                SkeletonTimeline t;
                t.kind = SkeletonTimeline::Kind::Attachment;
                t.target = slot;
                // The reference stays good while the keys are read, because no slot is added any
                // more.
                const SkeletonSlot& s = d.slots[static_cast<std::size_t>(slot)];
                ReadKeys(
                    r, keys, sat + ": attachment", anim.duration, t, 1,
                    [&](const std::vector<Json>& key, const std::string& k) {
                        // Null is stored as -1, meaning no attachment. FindAttachment also returns
                        // -1 for an unknown name, so that case throws below before it could be
                        // taken for a null.
                        if (key[1].IsNull()) return t.attachments.push_back(-1);
                        if (!key[1].IsString()) throw r.Fail(k + ": an attachment name or null");
                        const int a = s.FindAttachment(key[1].AsString());
                        if (a < 0)
                            throw r.Fail(k + ": attachment \"" + key[1].AsString() + "\" is not the slot's");
                        t.attachments.push_back(a);
                    });
                anim.timelines.push_back(std::move(t));
            }
        }
        d.animations.push_back(std::move(anim));
    }
    return data;
}

}  // namespace engine
