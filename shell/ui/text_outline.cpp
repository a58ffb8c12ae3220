#include "shell/ui/text_outline.h"

#include "engine/core/game_object.h"
#include "engine/ui/text.h"

void TextOutline::Start() {
    auto* text = gameObject()->GetComponent<engine::Text>();
    if (!text) return;
    // Take over the material the text draws with, so the change below is what gets drawn.
    text->SetMaterial(text->materialForRendering());
    const auto& material = text->material();
    if (!material) return;
    material->SetFloat("_OutlineWidth", 0.5f);
    material->EnableKeyword("OUTLINE_ON");
}
