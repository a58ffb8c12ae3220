/*
 * Turns the JSON of a clip file into an AnimationClip and the address of its target. Each entry of
 * "curves" is read in turn: its path and property, then its keys, whose times and values go into
 * two parallel lists. Values are kept in the handedness they are written in. The finished clip is
 * validated as a whole, and a failure on the way leaves as an exception, so no partial clip is
 * returned.
 */
#include "engine/anim/clip_file.h"

#include "engine/anim/json_read.h"

namespace engine {

ClipFile ReadClipFile(std::span<const std::uint8_t> bytes, const std::string& file, std::string defaultName) {
    anim_json::Reader r(file);
    const anim_json::Json doc = r.Parse(bytes);
    ClipFile out;
    out.clip = std::make_shared<AnimationClip>(r.String(doc, "name", "", false, std::move(defaultName)));
    out.target = r.String(doc, "target", "", false);
    AnimationClip& clip = *out.clip;
    // Latest final key over the curves read so far; it stays 0 when there are no keys.
    float last = 0;
    const auto& curves = r.Array(doc, "curves", "", true).elements();
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const auto& j = curves[c];
        std::string where = "curve " + std::to_string(c);
        if (!j.IsObject()) throw r.Fail(where + " must be an object");
        ClipCurve curve;
        curve.path = r.String(j, "path", where, true);
        where += " (\"" + curve.path + "\")";
        const std::string property = r.String(j, "property", where, true);
        // Numbers that follow the time in a key: a position key has 3 + 1 = 4 entries, a rotation
        // key 4 + 1 = 5.
        std::size_t width = 3;
        if (property == "position") {
            curve.property = ClipProperty::Position;
        } else if (property == "scale") {
            curve.property = ClipProperty::Scale;
        } else if (property == "euler") {
            curve.property = ClipProperty::EulerAngles;
        } else if (property == "rotation") {
            curve.property = ClipProperty::Rotation;
            width = 4;
        } else {
            throw r.Fail(where + ": \"property\" must be \"position\", \"rotation\", \"euler\" or \"scale\"");
        }
        const std::string interpolation = r.String(j, "interpolation", where, false, "linear");
        if (interpolation == "step")
            curve.interpolation = Interpolation::Step;
        else if (interpolation != "linear")
            throw r.Fail(where + ": \"interpolation\" must be \"linear\" or \"step\"");
        const auto& keys = r.Array(j, "keys", where, true).elements();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::string at = where + ": key " + std::to_string(k);
            if (!keys[k].IsArray() || keys[k].size() != width + 1)
                throw r.Fail(at + " must be [time, " + (width == 4 ? "x, y, z, w]" : "x, y, z]"));
            const auto& key = keys[k].elements();
            Vector4 v(0, 0, 0, 0);
            for (std::size_t i = 0; i < width; ++i) v[static_cast<int>(i)] = r.ToFloat(key[i + 1], at);
            // Rotations are stored at unit length, so [0, 0, 0, 0, 2] gives w = 1. The negated
            // test also refuses a length that is not a number.
            if (curve.property == ClipProperty::Rotation) {
                const float len = glm::length(v);
                if (!(len > 1e-6f)) throw r.Fail(at + ": a rotation of no length");
                v /= len;
            }
            curve.times.push_back(r.ToFloat(key[0], at));
            curve.values.push_back(v);
        }
        if (!curve.times.empty()) last = std::max(last, curve.times.back());
        clip.curves.push_back(std::move(curve));
    }
    // A "length" in the file wins over the last key's time.
    clip.length = r.Number(doc, "length", "", last);
    // Validate knows nothing of the file, so its message is thrown again through the reader, which
    // adds the name.
    try {
        clip.Validate();
    } catch (const std::invalid_argument& e) {
        throw r.Fail(e.what());
    }
    return out;
}

}  // namespace engine
