/*
 * Swaps the objects built for one model for those of the next; setting a null model only removes
 * the old ones.
 */
#include "engine/anim/model_root.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

void ModelRoot::SetModel(std::shared_ptr<Model> model) {
    for (auto& t : tops_)
        if (GameObject* go = t.Get()) Engine::Current()->Destroy(go);
    tops_.clear();
    model_ = std::move(model);
    if (!model_ || !gameObject()) return;
    for (GameObject* go : model_->Instantiate(transform())) tops_.emplace_back(go);
}

std::vector<GameObject*> ModelRoot::tops() const {
    std::vector<GameObject*> out;
    for (auto& t : tops_)
        if (GameObject* go = t.Get()) out.push_back(go);
    return out;
}

}  // namespace engine
