// ModelRoot: puts a model's nodes under its own object. Scene and prefab files set its "model" field; the
// nodes are built when the model is set, so the components of the file (an Animator beside it) find them
// from their Awake on.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/model.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class ModelRoot final : public Component {
public:
    const std::shared_ptr<Model>& model() const { return model_; }
    // Builds the model's nodes under this object; the nodes built for an earlier model are destroyed.
    void SetModel(std::shared_ptr<Model> model);
    // The objects of the model's top nodes, while they live.
    std::vector<GameObject*> tops() const;

private:
    std::shared_ptr<Model> model_;
    std::vector<Ref<GameObject>> tops_;
};

}  // namespace engine
