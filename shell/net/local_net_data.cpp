/*
 * Serves stored text assets as server answers. Init turns the asset list into a table keyed by
 * path; Get, the delayed answer and the access key lookup all read that table, so Init must run
 * before them.
 */
#include "shell/net/local_net_data.h"

#include <stdexcept>
#include <string>

#include "engine/json/json.h"

namespace {

std::string ToPath(std::string name) {
    for (char& c : name)
        if (c == '_') c = '/';
    return name;
}

}  // namespace

void LocalNetData::Init() {
    if (init) return;
    init = true;
    // An asset named "shop_list" is stored under "shop/list". Empty entries are skipped, and of
    // two assets with the same path the later one wins.
    for (const TextAssetRef& asset : data)
        if (asset) data2.insert_or_assign(ToPath(asset->Name()), asset);
}

std::string LocalNetData::Get(const std::string& name) const {
    auto it = data2.find(name);
    return it == data2.end() ? kNotFound : std::string(it->second->text());
}

void LocalNetData::CallCloudFunction(const std::string& name, const StringDictionary&, ACTION_STRING cb,
                                     ACTION_INT, const StringDictionary&) {
    if (!cb) return;
    StartCoroutine(Answer(name, std::move(cb)));
}

// Both parameters are taken by value: the coroutine outlives the call that started it, so it must
// own them across the wait.
engine::Co LocalNetData::Answer(std::string name, ACTION_STRING cb) {
    co_await engine::WaitSeconds(kAnswerDelay);
    cb(Get(name));
}

std::string LocalNetData::GetAccessKey() const {
    auto it = data2.find("AccessKey");
    if (it == data2.end()) return "";
    engine::json::Value doc;
    try {
        doc = engine::json::Value::Parse(it->second->text());
    } catch (const engine::json::ParseError& e) {
        throw std::invalid_argument(std::string("AccessKey asset is not valid JSON: ") + e.what() +
                                    " at offset " + std::to_string(e.offset()));
    }
    // The key is the container's last element: an array's last item or an object's last member value.
    const engine::json::Value* last = nullptr;
    // For example, ["a","b"] gives "b". An empty container or a bare value leaves the pointer null
    // and is refused below.
    if (doc.IsArray() && doc.size() > 0) last = &doc.elements().back();
    if (doc.IsObject() && doc.size() > 0) last = &doc.members().back().second;
    if (!last) throw std::invalid_argument("AccessKey asset holds no access key");
    if (!last->IsString()) throw std::invalid_argument("AccessKey asset: the last element is not a string");
    return last->AsString();
}
