/*
 * Keeps short Lua snippets in a fixed table keyed by published path and finds one by its path. The
 * Markdown writer asks for the path of each class, enumeration and value type it prints, and puts
 * the text it gets into a Lua code block at the end of that section. A null answer means the
 * section simply ends without a block. Nothing here consults the registry, so the keys have to be
 * kept equal to the published paths by hand: after a rename the old key is no longer asked for,
 * and the section loses its example without any error.
 */
#include "tools/apidump/examples.h"

#include <algorithm>

namespace apidump {

// Builds the table on the first call and returns the same one afterwards; the language makes that
// first initialization safe between threads. A vector of pairs keeps the entries in the order
// written and does not reject a second entry with the same key, so uniqueness is up to whoever
// adds one. The second half of each pair is a plain pointer to a string literal, which lives as
// long as the program, so nobody frees it and it stays valid apart from the table.
const std::vector<std::pair<std::string, const char*>>& Examples() {
    // Each text is a raw string that ends only at the delimiter with "lua" in it, so Lua's quotes,
    // brackets and backslashes need no escaping. It starts right after the opening bracket and
    // ends with a line break, because the writer puts its closing fence directly behind it. Three
    // backticks in a snippet would end the block early. The Lua is plain text to this program:
    // neither its calls nor the results in its comments are checked, such as (0, 3, 0) for the
    // ray, which is 5 + 2 * -1 in y. They must be updated together with the API.
    static const std::vector<std::pair<std::string, const char*>> examples = {
        {"engine.Object", R"lua(local flash = engine.GameObject("Flash")
print(flash.name, flash:GetInstanceID())
engine.Object.Destroy(flash, 0.5)  -- gone half a second of game time from now
)lua"},
        {"engine.GameObject", R"lua(local player = engine.GameObject.Find("Player")
local body = player:GetComponent("engine.Rigidbody")
local marker = engine.GameObject("Marker")
marker.transform:SetParent(player.transform, false)
marker:AddComponent("engine.SphereCollider").radius = 0.25
marker:SetActive(false)
)lua"},
        {"engine.Component",
         R"lua(local body = engine.GameObject.Find("Player"):GetComponent("engine.Rigidbody")
print(body.gameObject.name, body.transform.position)
local collider = body:GetComponent("engine.Collider")
)lua"},
        {"engine.Behaviour", R"lua(local camera = engine.Camera.main
camera.enabled = false  -- stops drawing until enabled again
camera.enabled = true
)lua"},
        {"engine.Transform", R"lua(local t = engine.GameObject.Find("Player").transform
t.position = t.position + engine.Vector3(0, 1, 0)
t.eulerAngles = engine.Vector3(0, 45, 0)
local weapon = t:Find("Weapon")
local tip = weapon:TransformPoint(engine.Vector3(0, 0, 1))
t:LookAt(engine.Vector3.zero)
)lua"},
        {"engine.Time", R"lua(local speed = 2
local t = engine.GameObject.Find("Player").transform
t.position = t.position + t.forward * (speed * engine.Time.deltaTime)
engine.Time.timeScale = 0  -- pause the game
engine.Time.timeScale = 1
)lua"},
        {"engine.LayerMask", R"lua(local mask = engine.LayerMask.GetMask("Default", "Water")
print(engine.LayerMask.NameToLayer("UI"), engine.LayerMask.LayerToName(4))
)lua"},
        {"engine.Physics", R"lua(local camera = engine.Camera.main
local ray = camera:ScreenPointToRay(engine.Vector3(engine.Screen.width / 2, engine.Screen.height / 2, 0))
local hit = engine.Physics.Raycast(ray, 100, engine.LayerMask.GetMask("Default"))
if hit then print("tapped " .. hit.gameObject.name .. " at " .. tostring(hit.point)) end
)lua"},
        {"engine.RaycastHit",
         R"lua(local hit = engine.Physics.Raycast(engine.Ray(engine.Vector3(0, 10, 0), engine.Vector3.down))
if hit and hit.rigidbody then hit.rigidbody:AddForce(hit.normal * -5, engine.ForceMode.Impulse) end
)lua"},
        {"engine.Rigidbody",
         R"lua(local body = engine.GameObject.Find("Player"):GetComponent("engine.Rigidbody")
body.isKinematic = false
body.drag = 2.3
body:AddForce(engine.Vector3(0, 5, 0), engine.ForceMode.VelocityChange)
)lua"},
        {"engine.Collider",
         R"lua(local collider = engine.GameObject.Find("Player"):GetComponent("engine.Collider")
collider.enabled = false  -- ray casts and collisions pass through
print(collider.bounds.size, collider.attachedRigidbody)
)lua"},
        {"engine.BoxCollider",
         R"lua(local box = engine.GameObject.Find("Player"):GetComponent("engine.BoxCollider")
box.center = engine.Vector3(0, 0.5, 0)
box.size = engine.Vector3(1, 1, 1)
)lua"},
        {"engine.SphereCollider",
         R"lua(local ball = engine.GameObject("Ball"):AddComponent("engine.SphereCollider")
ball.radius = 0.5
)lua"},
        {"engine.MeshCollider",
         R"lua(local mesh = engine.GameObject("Rock"):AddComponent("engine.MeshCollider")
mesh.convex = true
)lua"},
        {"engine.Camera", R"lua(local camera = engine.Camera.main
camera.fieldOfView = 50
local p = camera:WorldToScreenPoint(engine.GameObject.Find("Player").transform.position)
local ray = camera:ScreenPointToRay(engine.Vector2(p.x, p.y))
)lua"},
        {"engine.Renderer",
         R"lua(local renderer = engine.GameObject.Find("Player"):GetComponentInChildren("engine.Renderer")
if renderer and renderer.material then renderer.material.color = engine.Color.red end
)lua"},
        {"engine.Material",
         R"lua(local renderer = engine.GameObject.Find("Player"):GetComponentInChildren("engine.Renderer")
local material = renderer and renderer.material
if material then
    material:SetColor("_OutlineColor", engine.Color.yellow)
    material:SetFloat("_OutlineWidth", 0.02)
    material:EnableKeyword("OUTLINE_ON")
    print(material.shader.name)
end
)lua"},
        {"engine.Shader", R"lua(local shader = engine.Shader.Find("Standard")
if shader then print(shader.name, shader.renderQueue) end
)lua"},
        {"engine.Text", R"lua(local score = engine.GameObject.Find("Score"):GetComponent("engine.Text")
score.text = "Score: " .. 120
score.fontSize = 48
score.alignment = engine.TextAnchor.MiddleCenter
score.color = engine.Color(1, 0.8, 0, 1)
)lua"},
        {"engine.Image", R"lua(local bar = engine.GameObject.Find("Bar"):GetComponent("engine.Image")
bar.type = engine.ImageType.Filled
bar.fillAmount = 0.75
local icon = engine.GameObject.Find("Play"):GetComponent("engine.Image")
bar.sprite = icon.sprite  -- the same sprite, shared
)lua"},
        {"engine.RawImage",
         R"lua(local preview = engine.GameObject.Find("Preview"):GetComponent("engine.RawImage")
preview.uvRect = engine.Rect(0, 0, 0.5, 1)  -- the left half of its texture
)lua"},
        {"engine.Button", R"lua(local button = engine.GameObject.Find("Play"):GetComponent("engine.Button")
local id = button.onClick:AddListener(function() print("play!") end)
button:Press()  -- clicks it as a tap would
button.onClick:RemoveListener(id)
)lua"},
        {"engine.UIEvent",
         R"lua(local onClick = engine.GameObject.Find("Play"):GetComponent("engine.Button").onClick
onClick:RemoveAllListeners()
onClick:AddListener(function() print("clicked") end)
)lua"},
        {"engine.RectTransform",
         R"lua(local rt = engine.GameObject.Find("Score"):GetComponent("engine.RectTransform")
rt.anchorMin = engine.Vector2(0.5, 1)
rt.anchorMax = engine.Vector2(0.5, 1)
rt.anchoredPosition = engine.Vector2(0, -80)
rt.sizeDelta = engine.Vector2(400, 60)
print(rt.rect.width, rt.screenRect)
)lua"},
        {"engine.Canvas", R"lua(local canvas = engine.GameObject.Find("Canvas"):GetComponent("engine.Canvas")
canvas.referenceResolution = engine.Vector2(1080, 1920)
canvas.screenMatchMode = engine.ScreenMatchMode.MatchWidthOrHeight
canvas.matchWidthOrHeight = 0.5
)lua"},
        {"engine.EventSystem", R"lua(local events = engine.EventSystem.current
if events and events:IsPointerOverGameObject() then return end  -- the tap is for the interface
)lua"},
        {"engine.Animator",
         R"lua(local animator = engine.GameObject.Find("Player"):GetComponentInChildren("engine.Animator")
if animator then
    animator:SetTrigger("Jump")
    if animator:IsInState("Idle") then animator:Play("Wave") end
end
)lua"},
        {"engine.PlayerPrefs", R"lua(local best = engine.PlayerPrefs.GetInt("bestLevel", 1)
engine.PlayerPrefs.SetInt("bestLevel", best + 1)
engine.PlayerPrefs.SetString("lastPlayed", os.date("!%Y-%m-%d"))
)lua"},
        {"engine.Screen", R"lua(local safe = engine.Screen.safeArea
local top = engine.Screen.height - safe.yMax  -- pixels hidden by a notch
print(engine.Screen.width, engine.Screen.height, top)
)lua"},
        {"engine.Application", R"lua(print(engine.Application.platform, engine.Application.persistentDataPath)
if engine.Application.isMobilePlatform then engine.Time.timeScale = 1 end
)lua"},
        {"engine.Prefab",
         R"lua(-- prefab: a loaded prefab, such as what AddressableExtension.LoadObject hands its callback
local crate = engine.Object.Instantiate(prefab, engine.Vector3(0, 2, 0), engine.Quaternion.identity)
crate.name = "Crate 1"
)lua"},
        {"engine.Graphic", R"lua(local graphic = engine.GameObject.Find("Play"):GetComponent("engine.Graphic")
graphic.raycastTarget = false  -- taps go through it
graphic.color = engine.Color(1, 1, 1, 0.5)
)lua"},
        {"engine.Sprite",
         R"lua(local sprite = engine.GameObject.Find("Play"):GetComponent("engine.Image").sprite
if sprite then print(sprite.texture.width, sprite.rect, sprite.pivot) end
)lua"},
        {"engine.Texture",
         R"lua(local texture = engine.GameObject.Find("Preview"):GetComponent("engine.RawImage").texture
if texture then print(texture.width .. "x" .. texture.height) end
)lua"},
        {"engine.Texture2D",
         R"lua(local sprite = engine.GameObject.Find("Play"):GetComponent("engine.Image").sprite
local picture = sprite and sprite.texture  -- read from an image file of the content
)lua"},
        {"engine.RenderTexture", R"lua(local target = engine.Camera.main.targetTexture
if target then print("drawn into " .. target.width .. "x" .. target.height) end
)lua"},
        {"engine.Light", R"lua(local light = engine.GameObject("Sun"):AddComponent("engine.Light")
light.transform.eulerAngles = engine.Vector3(50, -30, 0)
light.intensity = 1.2
)lua"},
        {"engine.Mesh",
         R"lua(local filter = engine.GameObject.Find("Player"):GetComponentInChildren("engine.MeshFilter")
if filter and filter.mesh then print(filter.mesh.vertexCount, filter.mesh.bounds.size) end
)lua"},
        {"engine.MeshFilter",
         R"lua(local filter = engine.GameObject.Find("Player"):GetComponentInChildren("engine.MeshFilter")
if filter then print(filter.mesh) end
)lua"},
        {"engine.MeshRenderer",
         R"lua(local renderer = engine.GameObject.Find("Player"):GetComponentInChildren("engine.MeshRenderer")
if renderer then renderer.enabled = not renderer.enabled end  -- show or hide the mesh
)lua"},
        {"engine.SkinnedMeshRenderer",
         R"lua(local skin = engine.GameObject.Find("Player"):GetComponentInChildren("engine.SkinnedMeshRenderer")
if skin then print(#skin.bones, skin.rootBone) end
)lua"},
        {"engine.ModelRoot",
         R"lua(local root = engine.GameObject.Find("Player"):GetComponentInChildren("engine.ModelRoot")
if root then print(root.model) end  -- its nodes are children of root's object
)lua"},
        {"engine.Model",
         R"lua(local root = engine.GameObject.Find("Player"):GetComponentInChildren("engine.ModelRoot")
local model = root and root.model
)lua"},
        {"engine.AnimatorController",
         R"lua(local animator = engine.GameObject.Find("Player"):GetComponentInChildren("engine.Animator")
local controller = animator and animator.controller
)lua"},
        {"engine.UISkeleton",
         R"lua(local skeleton = engine.GameObject.Find("Canvas"):GetComponentInChildren("engine.UISkeleton")
if skeleton then skeleton.animation, skeleton.loop = "idle", true end
)lua"},
        {"engine.WorldSkeleton",
         R"lua(local skeleton = engine.GameObject.Find("Player"):GetComponentInChildren("engine.WorldSkeleton")
if skeleton then skeleton.scale = 0.02 end
)lua"},
        {"engine.SkeletonData",
         R"lua(local skeleton = engine.GameObject.Find("Canvas"):GetComponentInChildren("engine.UISkeleton")
local data = skeleton and skeleton.skeleton
)lua"},
        {"engine.LogConsole", R"lua(local console = engine.GameObject.Find("DebugConsole")
console = console and console:GetComponent("engine.LogConsole")
if console then console:Toggle() end
)lua"},
        {"engine.TextAsset",
         R"lua(-- asset: a loaded text file, such as what AddressableExtension.LoadObject hands its callback
local function onLoaded(asset) print(#asset.text == asset.length) end
)lua"},
        {"engine.Vector2", R"lua(local tap = engine.Vector2(120, 300)
local toCentre = engine.Vector2(engine.Screen.width / 2, engine.Screen.height / 2) - tap
print(toCentre.normalized, engine.Vector2.MoveTowards(tap, engine.Vector2.zero, 10))
)lua"},
        {"engine.Vector4", R"lua(local st = engine.Vector4(2, 2, 0, 0)  -- tiling and offset
local renderer = engine.GameObject.Find("Player"):GetComponentInChildren("engine.Renderer")
if renderer and renderer.material then renderer.material:SetVector("_MaskTex_ST", st) end
)lua"},
        {"engine.Ray2D", R"lua(local ray = engine.Ray2D(engine.Vector2.zero, engine.Vector2(1, 1))
print(ray.direction, ray:GetPoint(1.5))
)lua"},
        {"engine.Vector3", R"lua(local a, b = engine.Vector3(1, 0, 0), engine.Vector3.up
local mid = engine.Vector3.Lerp(a, b, 0.5)
local normal = engine.Vector3.Cross(a, b).normalized
print(mid, normal, engine.Vector3.Distance(a, b), (a * 2 + b).magnitude)
)lua"},
        {"engine.Quaternion", R"lua(local turn = engine.Quaternion.Euler(0, 90, 0)
local dir = turn * engine.Vector3.forward  -- (1, 0, 0)
local half = engine.Quaternion.Slerp(engine.Quaternion.identity, turn, 0.5)
print(dir, half.eulerAngles)
)lua"},
        {"engine.Color",
         R"lua(local fade = engine.Color.Lerp(engine.Color.white, engine.Color(1, 1, 1, 0), 0.25)
print(fade.a, engine.Color.red * 0.5)
)lua"},
        {"engine.Rect", R"lua(local r = engine.Rect(0, 0, 200, 100)
print(r.center, r:Contains(engine.Vector2(50, 50)), r.xMax)
)lua"},
        {"engine.Ray", R"lua(local ray = engine.Ray(engine.Vector3(0, 5, 0), engine.Vector3(0, -1, 0))
print(ray:GetPoint(2))  -- (0, 3, 0)
)lua"},
        {"engine.Bounds", R"lua(local b = engine.Bounds(engine.Vector3.zero, engine.Vector3.one)
b:Encapsulate(engine.Vector3(2, 0, 0))
print(b.min, b.max, b:Contains(engine.Vector3(1, 0, 0)))
)lua"},
    };
    // Returned by reference to the static table, so a call after the first costs no copy and the
    // reference may be kept. A new entry belongs in the list above under the full path, prefix
    // included: "engine.Ray", not "Ray". It should stand alone, as the others do by fetching or
    // creating their objects in their own locals; where a value has to come from outside, as with
    // prefab, a comment in the snippet says where from. Results that may be nil, such as a ray
    // cast's hit, are tested before use.
    return examples;
}

// Returns the snippet for exactly this path, or null if there is none. The caller must test for
// null before streaming the result, since writing a null const char* to an ostream is undefined;
// the Markdown writer does so in the condition of its if. The pointer is not owned by the caller
// and must not be freed. An unknown path is an ordinary case, not an error, so a newly published
// type can go without an example.
const char* ExampleOf(const std::string& path) {
    // The reference matters: plain auto would copy the whole table, with a string for each key, on
    // every lookup. The first call made here is also what builds the table, so a program that
    // never asks for an example does not pay for it.
    const auto& all = Examples();
    // Goes through the entries from the front and compares whole strings, case included.
    // "engine.Ray" therefore does not stop at "engine.Ray2D", though that entry comes earlier in
    // the table and begins with the same letters, and the order of entries has no effect while
    // keys are unique. With a repeated key the first entry would win and the later one would never
    // be shown. The search is linear, which is cheap enough for one lookup per printed section.
    // The lambda may hold path by reference because it is used only during this call.
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == path; });
    // The end test has to come first, since the end iterator must not be dereferenced. What is
    // returned is the stored pointer itself, not a copy of the text, so it remains usable after
    // this function returns.
    return it == all.end() ? nullptr : it->second;
}

}  // namespace apidump
