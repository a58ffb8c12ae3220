#include "engine/anim/json_read.h"

#include <rapidjson/error/en.h>

#include <cmath>
#include <limits>

namespace engine::anim_json {
namespace {
const Json& Empty(bool array) {
    static const Json emptyArray(rapidjson::kArrayType), emptyObject(rapidjson::kObjectType);
    return array ? emptyArray : emptyObject;
}
std::string At(std::string_view where, const char* key) {
    std::string s(where);
    if (!s.empty()) s += ": ";
    return s + "\"" + key + "\"";
}
}  // namespace

void Reader::Parse(rapidjson::Document& doc, std::span<const std::uint8_t> bytes) const {
    // Iterative: a deeply nested file must not exhaust the call stack, and nothing reading it recurses.
    doc.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (doc.HasParseError())
        throw Fail(std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                   " at offset " + std::to_string(doc.GetErrorOffset()));
    if (!doc.IsObject()) throw Fail("must be a JSON object");
}

std::runtime_error Reader::Fail(std::string_view what) const {
    return std::runtime_error(file_ + ": " + std::string(what));
}

const Json* Reader::Find(const Json& obj, const char* key) const {
    auto it = obj.FindMember(key);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

std::string Reader::String(const Json& obj, const char* key, std::string_view where, bool required,
                           std::string fallback) const {
    const Json* v = Find(obj, key);
    if (!v) {
        if (required) throw Fail(At(where, key) + " is missing");
        return fallback;
    }
    if (!v->IsString()) throw Fail(At(where, key) + " must be a string");
    return std::string(v->GetString(), v->GetStringLength());
}

float Reader::ToFloat(const Json& v, std::string_view where) const {
    if (!v.IsNumber()) throw Fail(std::string(where) + ": expected a number");
    const double d = v.GetDouble();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
        throw Fail(std::string(where) + ": a number past the range of a float");
    return static_cast<float>(d);
}

float Reader::Number(const Json& obj, const char* key, std::string_view where, float fallback) const {
    const Json* v = Find(obj, key);
    return v ? ToFloat(*v, At(where, key)) : fallback;
}

bool Reader::Bool(const Json& obj, const char* key, std::string_view where, bool fallback) const {
    const Json* v = Find(obj, key);
    if (!v) return fallback;
    if (!v->IsBool()) throw Fail(At(where, key) + " must be true or false");
    return v->GetBool();
}

const Json& Reader::Array(const Json& obj, const char* key, std::string_view where, bool required) const {
    const Json* v = Find(obj, key);
    if (!v) {
        if (required) throw Fail(At(where, key) + " is missing");
        return Empty(true);
    }
    if (!v->IsArray()) throw Fail(At(where, key) + " must be a list");
    return *v;
}

const Json& Reader::Object(const Json& obj, const char* key, std::string_view where, bool required) const {
    const Json* v = Find(obj, key);
    if (!v) {
        if (required) throw Fail(At(where, key) + " is missing");
        return Empty(false);
    }
    if (!v->IsObject()) throw Fail(At(where, key) + " must be an object");
    return *v;
}

}  // namespace engine::anim_json
