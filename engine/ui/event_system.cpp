/*
 * Finds what lies under the pointer and turns presses into button clicks. Update reads one pointer
 * state, asks the overlays' claims, ray casts the canvases and looks for a button at or above the
 * front-most hit. The pressed button is remembered until the pointer comes up, and Release clicks
 * it if the pointer is still over it. Enabled systems and claims are kept in static lists shared
 * by all event systems.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/raw_input.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_tree.h"

namespace engine {
namespace {

std::vector<EventSystem*>& Enabled() {
    static std::vector<EventSystem*> list;
    return list;
}

struct Claim {
    int id;
    std::function<bool(const Vector2&)> fn;
};
std::vector<Claim>& Claims() {
    static std::vector<Claim> list;
    return list;
}

}  // namespace

PointerState PointerFromRawInput(const RawInput& in) {
    PointerState p;
    if (!in.touches.empty()) {
        const RawTouch& t = in.touches.front();
        // A touch that begins and ends within one frame has down and up both set and held false.
        const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        p.present = true;
        p.position = t.position;
        p.down = t.beganThisFrame;
        p.held = !ended;
        p.up = ended;
        return p;
    }
    p.present = true;
    p.position = in.mousePosition;
    p.down = in.mouseDown[0];
    p.held = in.mouseHeld[0];
    p.up = in.mouseUp[0];
    return p;
}

EventSystem::~EventSystem() {
    std::erase(Enabled(), this);
}

EventSystem* EventSystem::current() {
    return Enabled().empty() ? nullptr : Enabled().back();
}

void EventSystem::OnEnable() {
    // Erasing first prevents a duplicate and moves a system enabled again to the back, where
    // current() looks.
    std::erase(Enabled(), this);
    Enabled().push_back(this);
}

void EventSystem::OnDisable() {
    // Lets go of a held button without clicking it, so it does not keep its pressed look.
    Release(false);
    std::erase(Enabled(), this);
}

PointerState EventSystem::pointer() const {
    if (source_) return source_();
    // The frame the input took, which every other reader of the pointer sees too: the mouse as one
    // finger in touch mode, a recording's frames in a replay.
    if (Input* input = Input::Current()) return PointerFromRawInput(input->source().Frame());
    if (RenderSystem* rs = RenderSystem::Current()) return PointerFromRawInput(rs->window().Input());
    return {};
}

int EventSystem::AddPointerClaim(std::function<bool(const Vector2&)> claims) {
    static int next = 1;
    Claims().push_back({next, std::move(claims)});
    return next++;
}

void EventSystem::RemovePointerClaim(int id) {
    std::erase_if(Claims(), [id](const Claim& c) { return c.id == id; });
}

bool EventSystem::PointerClaimed(const Vector2& position) {
    // The loop walks the live list, so a claim function must not add or remove claims.
    for (const auto& c : Claims())
        if (c.fn && c.fn(position)) return true;
    return false;
}

void EventSystem::RaycastScreen(const Vector2& position, std::vector<RaycastResult>& results) {
    results.clear();
    const auto& roots = ui_detail::RefreshRoots();
    // Front-most canvas first; within one canvas the graphics drawn last come first.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        Canvas* canvas = (*it)->canvas;
        if (canvas->IsMarkedForDestroy()) continue;
        const auto& targets = (*it)->targets;
        for (auto t = targets.rbegin(); t != targets.rend(); ++t) {
            Graphic* g = *t;
            // The cached target list can still hold graphics that are disabled or about to be
            // destroyed.
            if (g->IsMarkedForDestroy() || !g->isActiveAndEnabled()) continue;
            const RectTransform* rt = g->rectTransform();
            if (!rt) continue;
            const UIRect& r = rt->CachedScreenRect();
            if (r.width <= 0 || r.height <= 0 || !r.Contains(position)) continue;
            results.push_back({g->gameObject(), g, canvas, canvas->sortingOrder, position});
        }
    }
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const {
    RaycastScreen(data.position, results);
}

bool EventSystem::IsPointerOverGameObject() {
    const PointerState p = pointer();
    if (!p.present) return false;
    // Claims come first, so an overlay counts even where no graphic lies under it.
    if (PointerClaimed(p.position)) return true;
    RaycastScreen(p.position, hits_);
    return !hits_.empty();
}

void EventSystem::Release(bool click) {
    Button* b = pressed_.Get();
    // Cleared before the calls below: a click listener may disable this system, and the nested
    // Release then finds nothing to release.
    pressed_.Reset();
    if (!b) return;
    b->SetPressed(false);
    if (click) b->Press();
}

void EventSystem::Update() {
    const PointerState p = pointer();
    if (!p.present) {
        Release(false);
        return;
    }
    const bool claimed = PointerClaimed(p.position);
    RaycastScreen(p.position, hits_);
    Button* over = nullptr;
    // Just the front-most hit is asked, so a label inside a button presses that button, while an
    // unrelated image lying over it blocks it. Under a claim over stays null, which also means
    // that coming up there ends a press without a click.
    if (!claimed && !hits_.empty()) over = hits_.front().gameObject->GetComponentInParent<Button>();
    // A button that is not interactable counts as no button: pressing it clears the selection.
    if (over && !over->IsInteractable()) over = nullptr;

    if (p.down && !pressed_) {
        if (over) {
            pressed_ = over;
            over->SetPressed(true);
            selected_ = over->gameObject();
        } else if (!claimed) {
            // A press anywhere else ends the selection, as on every desktop toolkit.
            selected_.Reset();
        }
    }
    // A tap that begins and ends within one frame is pressed above and released here.
    if (pressed_ && (p.up || !p.held)) Release(over == pressed_.Get());
}

}  // namespace engine
