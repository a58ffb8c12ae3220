/*
 * Takes typed members out of a parsed JSON document and throws an error naming the file and the
 * place when one is missing or of the wrong kind. Parse yields the top object; the typed getters
 * then look a member up with Find, use the fallback or an empty container if it is absent, and
 * check its kind if it is there. Array and Object return references, so the document has to
 * outlive what they return.
 */
#include "engine/anim/json_read.h"

#include <cmath>
#include <limits>

namespace engine::anim_json {
namespace {
const Json& Empty(bool array) {
    // Static, because Array and Object hand these out by reference after the call has ended.
    static const Json emptyArray = Json::Array(), emptyObject = Json::Object();
    return array ? emptyArray : emptyObject;
}
std::string At(std::string_view where, std::string_view key) {
    // With where `slot "a"` and key `bone` this gives `slot "a": "bone"`; at the top level, where
    // `where` is empty, just `"bone"`.
    std::string s(where);
    if (!s.empty()) s += ": ";
    return s + "\"" + std::string(key) + "\"";
}
}  // namespace

Json Reader::Parse(std::span<const std::uint8_t> bytes) const {
    Json doc;
    try {
        doc = Json::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const json::ParseError& e) {
        // Rethrown through Fail so that the parser's place and reason also carry the file's name.
        throw Fail("not JSON at " + e.Where() + ": " + e.reason());
    }
    if (!doc.IsObject()) throw Fail("must be a JSON object");
    return doc;
}

std::runtime_error Reader::Fail(std::string_view what) const {
    return std::runtime_error(file_ + ": " + std::string(what));
}

const Json* Reader::Find(const Json& obj, std::string_view key) const {
    return obj.Find(key);
}

std::string Reader::String(const Json& obj, std::string_view key, std::string_view where, bool required,
                           std::string fallback) const {
    const Json* v = Find(obj, key);
    if (!v) {
        if (required) throw Fail(At(where, key) + " is missing");
        return fallback;
    }
    if (!v->IsString()) throw Fail(At(where, key) + " must be a string");
    return v->AsString();
}

float Reader::ToFloat(const Json& v, std::string_view where) const {
    if (!v.IsNumber()) throw Fail(std::string(where) + ": expected a number");
    const double d = v.AsDouble();
    // Written as a negated <= so that a NaN fails as well. A value such as 1e39 fits a double but
    // not a float, and converting it would be undefined.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
        throw Fail(std::string(where) + ": a number past the range of a float");
    return static_cast<float>(d);
}

float Reader::Number(const Json& obj, std::string_view key, std::string_view where, float fallback) const {
    const Json* v = Find(obj, key);
    return v ? ToFloat(*v, At(where, key)) : fallback;
}

bool Reader::Bool(const Json& obj, std::string_view key, std::string_view where, bool fallback) const {
    const Json* v = Find(obj, key);
    if (!v) return fallback;
    if (!v->IsBool()) throw Fail(At(where, key) + " must be true or false");
    return v->AsBool();
}

const Json& Reader::Array(const Json& obj, std::string_view key, std::string_view where,
                          bool required) const {
    const Json* v = Find(obj, key);
    if (!v) {
        if (required) throw Fail(At(where, key) + " is missing");
        // An absent optional list reads as an empty one, so callers can loop over it without a
        // test.
        return Empty(true);
    }
    if (!v->IsArray()) throw Fail(At(where, key) + " must be a list");
    return *v;
}

const Json& Reader::Object(const Json& obj, std::string_view key, std::string_view where,
                           bool required) const {
    const Json* v = Find(obj, key);
    if (!v) {
        if (required) throw Fail(At(where, key) + " is missing");
        return Empty(false);
    }
    if (!v->IsObject()) throw Fail(At(where, key) + " must be an object");
    return *v;
}

}  // namespace engine::anim_json
