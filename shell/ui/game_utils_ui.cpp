/*
 * Hands a script's preview request on to the object's component.
 */
#include "shell/ui/game_utils_ui.h"

#include "engine/core/game_object.h"
#include "shell/ui/show_3d_image.h"

void GameUtils::Show3DImage(engine::GameObject* gameObject, const std::string& path, bool isShadow) {
    if (!gameObject) return;
    // The leading :: names the component class; without it the name would mean this function.
    if (auto* preview = gameObject->GetComponent<::Show3DImage>()) preview->ShowModel(path, isShadow);
}
