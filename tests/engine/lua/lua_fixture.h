// An engine and a Lua environment with the engine's and the tests' classes registered. Every test
// ends with a balanced Lua stack: a binding function that leaks or eats stack slots fails here.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/core/engine.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/env.h"
#include "engine/lua/stack.h"
#include "test_types.h"

class LuaTest : public ::testing::Test {
protected:
    LuaTest() {
        engine::lua::RegisterEngineCore();
        vok_test::RegisterTestTypes();
        env = std::make_unique<engine::lua::Env>();
        L = env->state();
    }
    void TearDown() override { ExpectStacksAtRest("at the end of the test"); }
    // Neither the main state nor the thread callbacks run on holds anything left over from a call.
    void ExpectStacksAtRest(const std::string& where = "") {
        EXPECT_EQ(lua_gettop(L), 0) << "binding left the Lua stack unbalanced " << where;
        EXPECT_EQ(env->CallbackStackTop(), 1) << "a callback left the callback thread unbalanced " << where;
    }

    void Run(const std::string& code) { env->DoString(code, "test"); }
    // The message of the Lua error that `code` raises (empty when it runs through).
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const engine::lua::Error& e) {
            return e.message();
        }
        return {};
    }
    template <class T>
    void SetGlobal(const char* name, const T& v) {
        engine::lua::Push(L, v);
        lua_setglobal(L, name);
    }

    engine::Engine engine;
    std::unique_ptr<engine::lua::Env> env;
    lua_State* L = nullptr;
};
