// A running engine with a physics world, a settings store in a scratch folder and a script environment
// with every engine binding, for tests that drive the engine's script API from Lua as a game does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/bind/bind_engine.h"
#include "engine/core/engine.h"
#include "engine/lua/env.h"
#include "engine/lua/stack.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"

class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() {
        engine::lua::RegisterEngineBindings();
        engine::Screen::SetSize(800, 600);
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';  // parameterised tests
        folder = std::filesystem::temp_directory_path() / ("vok-script-" + test);
        std::filesystem::remove_all(folder);
        prefs = engine::Prefs::OpenInFolder(folder);
        env = std::make_unique<engine::lua::Env>();
        L = env->state();
    }
    ~ScriptTest() override {
        env.reset();
        prefs.reset();
        std::filesystem::remove_all(folder);
        engine::Screen::SetSize(0, 0);
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(L), 0) << "a binding left the Lua stack unbalanced"; }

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
    // Frames of `dt` seconds each.
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }

    engine::Engine engine;
    engine::PhysicsWorld physics;
    std::filesystem::path folder;
    std::unique_ptr<engine::Prefs> prefs;
    std::unique_ptr<engine::lua::Env> env;
    lua_State* L = nullptr;
};
