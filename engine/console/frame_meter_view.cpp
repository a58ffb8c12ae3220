/*
 * Builds a canvas object with a text label under it and hands back the label's text, which stays
 * unwritten here.
 */
#include "engine/console/frame_meter_view.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"

namespace engine {

Text* CreateFrameMeterView(Scene* scene, const std::string& name) {
    GameObject* root = GameObject::Create(name, scene);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 30000;  // above every game canvas
    GameObject* label = GameObject::Create("FpsText", scene);
    label->transform()->SetParent(root->transform(), false);
    auto* rt = label->AddComponent<RectTransform>();
    // Anchors and pivot all sit in the top-left corner with y running up, so {12, -12} puts the
    // label 12 units in and 12 down.
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({12, -12});
    rt->SetSizeDelta({260, 44});
    auto* text = label->AddComponent<Text>();
    text->fontSize = 34;
    text->color = {0.4f, 1.0f, 0.4f, 1};
    text->SetRaycastTarget(false);  // the reading must never swallow a press
    text->alignment = TextAnchor::UpperLeft;
    // A reading wider than the 260-unit box runs on past it instead of wrapping.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    // Readable over any background.
    auto m = text->materialForRendering();
    text->SetMaterial(m);
    m->SetFloat("_OutlineWidth", 0.4f);
    m->EnableKeyword("OUTLINE_ON");
    return text;
}

}  // namespace engine
