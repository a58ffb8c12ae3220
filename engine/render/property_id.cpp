/*
 * Interns names under one mutex: a first lookup appends the string to a deque and takes the new
 * size as its id, and the reverse lookup indexes by id - 1.
 */
#include "engine/render/property_id.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

struct Table {
    std::mutex mu;
    std::deque<std::string> names;  // index = id - 1; a deque keeps the keys' storage in place
    std::unordered_map<std::string_view, int> ids;
};

Table& Ids() {
    static Table t;
    return t;
}

}  // namespace

int PropertyToID(std::string_view name) {
    auto& t = Ids();
    std::lock_guard lock(t.mu);
    if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
    t.names.emplace_back(name);
    const int id = static_cast<int>(t.names.size());
    // The key must view the stored copy, since the caller's characters may not outlive the call.
    t.ids.emplace(t.names.back(), id);
    return id;
}

const std::string& PropertyName(int id) {
    static const std::string empty;
    auto& t = Ids();
    std::lock_guard lock(t.mu);
    if (id < 1 || id > static_cast<int>(t.names.size())) return empty;
    // The reference stays valid after unlocking, because names are appended but never erased or
    // changed.
    return t.names[static_cast<std::size_t>(id - 1)];
}

}  // namespace engine
