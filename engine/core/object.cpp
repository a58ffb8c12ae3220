/*
 * Gives each object a process-wide id and a life cell, nulled on destruction so refs read null.
 */
#include "engine/core/object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<std::uint64_t> g_nextId{1};
}

Object::Object() : id_(g_nextId.fetch_add(1)), cell_(std::make_shared<Object*>(this)) {}
Object::Object(std::string name) : Object() {
    name_ = std::move(name);
}
Object::~Object() {
    *cell_ = nullptr;
}

}  // namespace engine
