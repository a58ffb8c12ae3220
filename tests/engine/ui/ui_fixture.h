// A scene with one canvas on a forced screen size, for layout and pointer tests that need no window.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine::test {

class UIFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1080, 2340);
        scene = engine.CreateScene("ui");
        canvasObject = scene->CreateGameObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    void TearDown() override { Screen::SetSize(0, 0); }

    // A child of `parent` with a RectTransform at the given place (anchors default to the centre).
    GameObject* Child(GameObject* parent, const std::string& name, Vector2 pos = {0, 0},
                      Vector2 size = {100, 100}) {
        GameObject* go = scene->CreateGameObject(name);
        go->transform()->SetParent(parent->transform(), false);
        auto* rt = go->GetOrAddComponent<RectTransform>();
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        return go;
    }

    Engine engine;
    Scene* scene = nullptr;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace engine::test
