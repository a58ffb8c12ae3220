// What a script does wrong reaches it as a Lua error naming the class and the member, and the engine
// goes on: wrong receivers, dead objects, bad values, and host errors of the engine's own checks.
#include <gmock/gmock.h>

#include "script_fixture.h"

namespace {

using ::testing::HasSubstr;

// Misused calls run one after another through ErrorOf, and the message of the Lua error is matched
// against the expected text. The first chunk assigns its objects without local, so they are
// globals that later chunks in the same Lua state can reach. The rows share those objects, so a
// refused call must leave them as they were. The second test covers lookups that miss, which
// answer nil, an empty result or -1 instead of raising.
TEST_F(ScriptTest, MisuseRaisesALuaErrorAndLeavesTheEngineRunning) {
    Run(R"lua(
        go = engine.GameObject("Thing")
        child = engine.GameObject("Child")
        child.transform:SetParent(go.transform)
        body = go:AddComponent("engine.Rigidbody")
        image = engine.GameObject("Picture"):AddComponent("engine.Image")
        dead = engine.GameObject("Dead")
        deadBody = dead:AddComponent("engine.Rigidbody")
        engine.Object.Destroy(dead)
    )lua");
    // Destroy takes effect at the end of a frame. Without this step dead and deadBody would still
    // be alive and their rows would not get the destroyed-object errors.
    Frames(1);

    // The dot in go.SetActive(true) passes true as the receiver. GetChild(5) is out of range
    // because go has one child, and that child cannot become the parent of go without closing a
    // loop. 0/0 is NaN, which compares false with every number, so a check for value < 0 alone
    // would let it through.
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        // not a live object of the member's class
        {"engine.Transform.GetChild(go, 0)", "invalid arguments to Transform.GetChild!"},
        {"go.SetActive(true)", "invalid arguments to GameObject.SetActive!"},
        {"engine.Rigidbody.AddForce(image, engine.Vector3.up)", "invalid arguments to Rigidbody.AddForce!"},
        {"engine.GameObject.SetActive(engine.Vector3.zero, true)",
         "invalid arguments to GameObject.SetActive!"},
        {"dead:SetActive(true)", "attempt to use a destroyed GameObject (GameObject.SetActive)"},
        {"return deadBody.mass", "attempt to use a destroyed Rigidbody (Rigidbody.mass)"},
        {"deadBody:AddForce(engine.Vector3.up)", "attempt to use a destroyed Rigidbody (Rigidbody.AddForce)"},
        // wrong arguments and values
        {"go:GetComponent(42)", "invalid arguments to GameObject.GetComponent!"},
        {"engine.PlayerPrefs.SetInt('k', 1.5)", "invalid arguments to PlayerPrefs.SetInt!"},
        {"engine.Physics.Raycast('down')", "invalid arguments to Physics.Raycast!"},
        {"image.sprite = go", "invalid value for Image.sprite!"},
        {"go.transform.position = 3", "invalid value for Transform.position!"},
        {"engine.Camera.main = nil", "Camera.main is read-only"},
        {"go.transform.lossyScale = engine.Vector3.one", "Transform.lossyScale is read-only"},
        {"engine.Time()", "invalid arguments to Time constructor!"},
        {"engine.Vector3.Dot(1, 2)", "Vector3 expected"},
        // the engine's own checks, as host errors
        {"go.transform:GetChild(5)", "host error: Transform child index out of range"},
        {"go.layer = 40", "host error: layer must be 0..31"},
        {"go.transform.parent = child.transform", "host error: SetParent: the new parent is this object"},
        {"go:AddComponent('engine.Transform')", "host error: an object has exactly one Transform"},
        {"go:AddComponent('NoSuchThing')", "host error: AddComponent: no class is named \"NoSuchThing\""},
        {"go:AddComponent('engine.Collider')",
         "host error: AddComponent: Collider cannot be made on its own"},
        {"go:AddComponent('engine.Material')", "host error: AddComponent: Material is not a component"},
        {"engine.Object.Instantiate(nil)", "host error: Instantiate: the original is nil"},
        {"body.mass = 0", "host error: Rigidbody.mass must be above 0"},
        {"engine.Time.timeScale = -1", "host error: Time.timeScale must be a finite number >= 0"},
        {"engine.Time.timeScale = 0/0", "host error: Time.timeScale must be a finite number >= 0"},
        {"engine.Time.fixedDeltaTime = 0", "host error: Time.fixedDeltaTime must be a finite number > 0"},
        {"go.transform:LookAt(nil)", "host error: LookAt: the target is nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // ErrorOf returns an empty string when the code runs through, so a row that raises nothing
        // fails here too.
        EXPECT_THAT(ErrorOf(c.code), HasSubstr(c.error));
        // TearDown looks at the stack once, at the end; looking after each row ties a leftover
        // value to the snippet named by SCOPED_TRACE.
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // Nothing of it changed the scene or stopped the frame.
    Frames(2);
    // The values compared are those from before the rows that tried layer 40, mass 0 and time
    // scales of -1 and NaN.
    Run(R"lua(
        assert(go.layer == 0 and go.transform.parent == nil and child.transform.parent == go.transform)
        assert(body.mass == 1 and engine.Time.timeScale == 1 and #go:GetComponents("engine.Transform") == 1)
    )lua");
}

TEST_F(ScriptTest, QueriesAndLookupsOfNothingAnswerNil) {
    // In Lua | binds tighter than ==, so the mask is compared with 1 | 32 = 33: bit 0 for Default,
    // bit 5 for UI, nothing for the unknown name.
    Run(R"lua(
        local go = engine.GameObject("Lonely")
        assert(go:GetComponent("engine.Camera") == nil and go:GetComponentInParent("engine.Rigidbody") == nil)
        assert(#go:GetComponents("NoSuchClass") == 0 and go.transform:Find("a/b/c") == nil)
        assert(engine.LayerMask.NameToLayer("Nowhere") == -1 and engine.LayerMask.LayerToName(99) == "")
        assert(engine.LayerMask.GetMask("Default", "UI", "Nowhere") == 1 | 32)
        assert(engine.Camera.main == nil and engine.EventSystem.current == nil)
        assert(engine.Physics.Raycast(engine.Ray(engine.Vector3.zero, engine.Vector3.up)) == nil)
        engine.Object.Destroy(nil)
    )lua");
}

}  // namespace
