// The engine's services from Lua: physics queries from a camera's screen point, the settings store, the
// screen and the application.
#include <gmock/gmock.h>

#include "script_fixture.h"

namespace {

using ::testing::HasSubstr;

// These tests run Lua chunks that check the bindings with their own asserts, while C++ changes the
// engine around them. A chunk's globals outlive it in the fixture's Lua state, so a later chunk
// can look at a value kept from before a frame or a change of host state. The first test follows a
// screen point into a physics ray, the second closes and reopens the settings store, and the third
// compares script answers with values set from C++.
TEST_F(ScriptTest, ATapRayFromTheCameraHitsTheColliderUnderIt) {
    // The crate's near face is at z -1 and the camera at z -10, 9 units apart; the ray starts on
    // the near plane, so that plane's distance comes off the expected hit.
    Run(R"lua(
        local V3 = engine.Vector3
        local cam = engine.GameObject("Main Camera")
        cam.tag = "MainCamera"
        cam.transform.position = V3(0, 0, -10)
        cam:AddComponent("engine.Camera")

        local crate = engine.GameObject("Crate")
        crate.transform.position = V3(0, 0, 0)
        crate:AddComponent("engine.BoxCollider").size = V3(2, 2, 2)
        local body = crate:AddComponent("engine.Rigidbody")
        body.isKinematic = true
        local wall = engine.GameObject("Wall")
        wall.layer = 9
        wall.transform.position = V3(3, 0, 0)
        wall:AddComponent("engine.BoxCollider")

        local main = engine.Camera.main
        assert(main ~= nil and main.gameObject == cam)
        local centre = main:ScreenPointToRay(V3(engine.Screen.width / 2, engine.Screen.height / 2, 0))
        local hit = engine.Physics.Raycast(centre, 100)
        assert(hit, "the centre of the screen looks at the crate")
        assert(hit.collider.gameObject == crate and hit.rigidbody == body and hit.gameObject == crate)
        assert(math.abs(hit.distance - (9 - main.nearClipPlane)) < 1e-3 and hit.normal == V3(0, 0, -1))
        assert((hit.point - V3(0, 0, -1)).magnitude < 1e-3)

        -- Where the wall shows on screen, with the wall's layer masked out or not.
        local p = main:WorldToScreenPoint(V3(3, 0, -0.5))
        local ray = main:ScreenPointToRay(engine.Vector2(p.x, p.y))
        assert(engine.Physics.Raycast(ray, 100).gameObject == wall)
        assert(engine.Physics.Raycast(ray, 100, engine.LayerMask.GetMask("Default")) == nil)
        assert(engine.Physics.Raycast(ray, 5) == nil, "beyond maxDistance")
        assert(engine.Physics.SphereCast(engine.Ray(V3(0, 5, 0), V3(0, -1, 0)), 0.5, 10).gameObject == crate)
        kept = hit
        engine.Object.Destroy(crate)
    )lua");
    // The destroyed crate has to be gone before the next chunk reads the hit that the global kept
    // still holds.
    Frames(1);
    Run("assert(kept.collider == nil and kept.gameObject == nil and kept.distance > 0, 'a hit keeps its "
        "values')");
}

TEST_F(ScriptTest, SettingsRoundTripAndSurviveReopening) {
    Run(R"lua(
        local P = engine.PlayerPrefs
        P.SetInt("level", 12)
        P.SetFloat("volume", 0.25)
        P.SetString("name", "Ada")
        assert(P.GetInt("level") == 12 and P.GetFloat("volume") == 0.25 and P.GetString("name") == "Ada")
        assert(P.GetInt("volume", -1) == -1, "another type reads as absent")
        assert(P.GetString("missing", "none") == "none" and not P.HasKey("missing"))
        P.DeleteKey("name")
        assert(not P.HasKey("name"))
        P.Save()
    )lua");
    // Save has already run, so the values are on disk. With the store closed even a read must
    // raise an error, not return a default that would look like an absent key.
    prefs.reset();
    EXPECT_THAT(ErrorOf("engine.PlayerPrefs.GetInt('level')"),
                HasSubstr("host error: no settings store is open"));
    // The same folder is opened again, so 12 and 0.25 can only come from what was saved.
    prefs = engine::Prefs::OpenInFolder(folder);
    Run("assert(engine.PlayerPrefs.GetInt('level') == 12 and engine.PlayerPrefs.GetFloat('volume') == 0.25)");
}

TEST_F(ScriptTest, TheScreenAndTheApplicationAnswerFromTheEngine) {
    // The override belongs to the Screen class, not to this fixture, so it has to be cleared again
    // below.
    engine::Screen::SetSafeAreaOverride(engine::ScreenRect{0, 40, 800, 500});
    SetGlobal("folder", folder.string());
    Run(R"lua(
        assert(engine.Screen.width == 800 and engine.Screen.height == 600)
        assert(engine.Screen.safeArea == engine.Rect(0, 40, 800, 500))
        assert(engine.Application.persistentDataPath == folder)
        assert(engine.Application.platform == "Linux" and not engine.Application.isMobilePlatform)
        engine.Application.Quit()
    )lua");
    engine::Screen::SetSafeAreaOverride(std::nullopt);
    // Quit only records a request: the script returned from it and the test is still running.
    EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
