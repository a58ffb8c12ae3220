// The input manager's view of the UI toolkit: whatever event system is current at the moment of the
// question, so scene loads that bring their own event system need no re-wiring.
#pragma once

#include <vector>

#include "engine/ui/event_system.h"
#include "shell/input/pointer_ui.h"

class EventSystemPointerUi final : public PointerUi {
public:
    EventSystemPointerUi();

    bool IsPointerOverGameObject() override;
    bool HasCurrentSelection() override;
    void RaycastAll(const UiPointerData& data, std::vector<UiRaycastHit>& results) override;

private:
    engine::PointerEventData data_;
    std::vector<engine::RaycastResult> hits_;  // reused, like the caller's results
};
