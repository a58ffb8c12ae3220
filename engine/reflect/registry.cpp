#include "engine/reflect/registry.h"

#include <stdexcept>

namespace engine::reflect {

const Member* TypeInfo::Find(std::string_view member) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        auto it = t->byName_.find(member);
        if (it != t->byName_.end()) return it->second;
    }
    return nullptr;
}

Registry& Registry::Global() {
    static Registry registry;
    return registry;
}

TypeInfo* Registry::Add(std::unique_ptr<TypeInfo> t) {
    if (byType_.count(t->type)) throw std::logic_error(t->path + " is registered twice");
    t->index = static_cast<int>(types_.size());
    TypeInfo* raw = t.get();
    byType_[raw->type] = raw;
    types_.push_back(std::move(t));
    ++generation_;
    return raw;
}

const TypeInfo* Registry::FindByName(std::string_view name) const {
    for (auto& t : types_)
        if (t->path == name) return t.get();
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

}  // namespace engine::reflect
