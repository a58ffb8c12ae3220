// The user interface from Lua: click listeners, images and their sprites, texts and layout.
#include <gmock/gmock.h>

#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "script_fixture.h"

namespace {

using ::testing::HasSubstr;

// Scripts build user interface objects and check them with their own asserts, and C++ then looks
// at the same objects from the other side. One test counts clicks through a button's event and
// keeps that event beyond the button's life. The other passes a sprite from C++ to one image, lets
// Lua share it with a second, and counts the owners left at the end.
TEST_F(ScriptTest, ButtonClickListenersAreAddedRemovedAndOutliveNoButton) {
    // The first press runs both listeners, 1 + 10 = 11; with the first removed by its id the
    // second press adds 10, giving 21.
    Run(R"lua(
        local go = engine.GameObject("Play")
        go:AddComponent("engine.Image")
        button = go:AddComponent("engine.Button")
        clicks = 0
        local id = button.onClick:AddListener(function() clicks = clicks + 1 end)
        button.onClick:AddListener(function() clicks = clicks + 10 end)
        assert(button.onClick == button.onClick, "one event, one script value")
        button:Press()
        assert(clicks == 11 and button.onClick.listenerCount == 2)
        button.onClick:RemoveListener(id)
        button:Press()
        assert(clicks == 21)
        button.interactable = false
        button:Press()
        assert(clicks == 21, "a button that is not interactable does not click")
        button.onClick:RemoveAllListeners()
        assert(button.onClick.listenerCount == 0)
        held = button.onClick
        engine.Object.Destroy(go)
    )lua");
    // The button must really be gone before the event kept in held is used.
    Frames(1);
    // The script value outlives the event it names, so a call through it has to end in a Lua error
    // that names the method.
    EXPECT_THAT(ErrorOf("held:AddListener(function() end)"),
                HasSubstr("attempt to use a destroyed UIEvent (UIEvent.AddListener)"));
}

TEST_F(ScriptTest, ImagesShareSpritesAndTextsTakeTheirSettings) {
    auto texture = std::make_shared<engine::Texture2D>(64, 32);
    auto sprite = engine::Sprite::Create(texture, {0, 0, 32, 32});
    Run(R"lua(
        local canvas = engine.GameObject("Canvas")
        canvas:AddComponent("engine.Canvas")
        a = engine.GameObject("A"):AddComponent("engine.Image")
        b = engine.GameObject("B"):AddComponent("engine.Image")
        a.transform:SetParent(canvas.transform)
    )lua");
    // The global is pushed, read at the top of the stack and popped again, which leaves the stack
    // as it was.
    auto* a = static_cast<engine::Image*>(nullptr);
    lua_getglobal(L, "a");
    a = engine::lua::StackOf<engine::Image*>::Get(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(a, nullptr);
    // Setting the field from C++ gives the script a sprite to read, since the script itself
    // creates none.
    a->sprite = sprite;
    // With both anchors at one point the size is sizeDelta alone, and a pivot of (0, 0) puts the
    // rectangle's corner at the origin: (0, 0, 200, 50).
    Run(R"lua(
        local s = a.sprite
        assert(s.texture.width == 64 and s.rect == engine.Rect(0, 0, 32, 32) and s.pivot == engine.Vector2(0.5, 0.5))
        b.sprite = s
        assert(b.sprite == s, "the same sprite, shared")
        a.sprite = nil
        assert(a.sprite == nil and b.sprite == s)

        b.type = engine.ImageType.Filled
        b.fillAmount = 1.5
        assert(b.fillAmount == 1, "clamped")
        b.color = engine.Color.red
        assert(b.color == engine.Color(1, 0, 0, 1))

        local text = engine.GameObject("Label"):AddComponent("engine.Text")
        text.text = "Score: 10"
        text.fontSize = 40
        text.alignment = engine.TextAnchor.MiddleCenter
        assert(text.text == "Score: 10" and text.alignment == 4 and text.rectTransform ~= nil)

        local rt = text.rectTransform
        rt.anchorMin, rt.anchorMax = engine.Vector2(0, 0), engine.Vector2(0, 0)
        rt.pivot = engine.Vector2(0, 0)
        rt.sizeDelta = engine.Vector2(200, 50)
        assert(rt.rect == engine.Rect(0, 0, 200, 50))
    )lua");
    EXPECT_EQ(a->sprite, nullptr);
    // A count of exactly 2 also shows that the script values which passed the sprite along hold no
    // lasting share.
    EXPECT_EQ(sprite.use_count(), 2) << "the test's share and image B's";
}

}  // namespace
