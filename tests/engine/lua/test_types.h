// Host classes registered for the binding tests.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace vok_test {

struct Counter : engine::Object {
    static inline int alive = 0;
    static inline std::string motto = "hi";

    Counter() { ++alive; }
    ~Counter() override { --alive; }

    int value = 0;
    float scale = 1;
    engine::Vector4 tint{1, 0, 0, 1};
    std::function<void(int)> stored;

    int Add(int a, int b) { return value += a + b; }
    int Value() const { return value; }
    void SetValue(int v) { value = v; }
    void Fail(const std::string& why) { throw std::runtime_error(why); }
    engine::Vector3 Offset(engine::Vector3 v) const { return v + engine::Vector3(1, 2, 3); }
};

// Built in its script value's storage: a constructor that can fail, and an alignment above Lua's own.
struct Picky : engine::Object {
    static inline int alive = 0;
    explicit Picky(int n) {
        if (n < 0) throw std::invalid_argument("no negative pickiness");
        ++alive;
    }
    ~Picky() override { --alive; }
};
struct alignas(32) Wide : engine::Object {
    float lanes[8] = {};
};

// Statics D0..D11, functions of one signature each returning its number: more than the entry points
// a signature has of its own.
struct Dials : engine::Object {};

// A class registered without the Lua backend: scripts reach it through the generic path.
struct Plain : engine::Object {
    int hp = 3;
    std::string title = "plain";
};

enum class Mode { Idle = 0, Run = 3 };

void RegisterTestTypes();

}  // namespace vok_test
