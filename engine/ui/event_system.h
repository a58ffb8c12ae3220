// EventSystem: the user interface's pointer handling. Each frame (in its Update) it reads one
// pointer, presses and clicks buttons, and keeps the current selection; on demand it ray casts the
// user interface at a screen position. The current event system is the most recently enabled one.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class Button;
class EventSystem;
class Canvas;
class Graphic;
struct RawInput;

// One pointer for one frame, in screen pixels with the origin at the bottom left.
struct PointerState {
    bool present = false;  // false: no mouse and no touch to read
    Vector2 position{0, 0};
    bool down = false;  // went down this frame
    bool held = false;  // is down now
    bool up = false;    // went up (or was cancelled) this frame
};

// The first touch when there is one, otherwise the left mouse button.
PointerState PointerFromRawInput(const RawInput& input);

struct PointerEventData {
    explicit PointerEventData(EventSystem* system = nullptr) : eventSystem(system) {}
    EventSystem* eventSystem;
    Vector2 position{0, 0};
};

// What a ray cast found; valid until the user interface changes (do not keep across frames).
struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    int sortingOrder = 0;
    Vector2 screenPosition{0, 0};
};

class EventSystem final : public Behaviour {
public:
    EventSystem() = default;
    ~EventSystem() override;

    static EventSystem* current();

    using PointerSource = std::function<PointerState()>;
    // Where the pointer comes from; by default the current input's frame (without one, the render
    // system's window input). Tests give their own.
    void SetPointerSource(PointerSource source) { source_ = std::move(source); }
    PointerState pointer() const;

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* go) { selected_ = go; }

    // Whether the pointer is over a ray-cast target of the user interface (or an overlay that
    // claims it, such as the log console) right now.
    bool IsPointerOverGameObject();

    // Every ray-cast target under data.position, the front-most first: canvases of higher sorting
    // order before lower ones, and within a canvas the reverse of the drawing order. `results` is
    // cleared first; its capacity is reused.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
    static void RaycastScreen(const Vector2& position, std::vector<RaycastResult>& results);

    // Overlays drawn above the user interface (the log console) claim pointer positions through
    // these; a claimed position presses nothing and counts as over the user interface.
    static int AddPointerClaim(std::function<bool(const Vector2&)> claims);
    static void RemovePointerClaim(int id);
    static bool PointerClaimed(const Vector2& position);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Release(bool click);

    PointerSource source_;
    Ref<GameObject> selected_;
    Ref<Button> pressed_;
    std::vector<RaycastResult> hits_;
};

}  // namespace engine
