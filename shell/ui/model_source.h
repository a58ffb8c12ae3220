// ModelSource: where the model preview gets its models: "instantiate by key under a parent, release
// the instance". The asset catalog's is the one of a real run (catalog_model_source.h); tests give
// their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

class ModelSource {
public:
    // Called once on the main thread, never inside InstantiateAsync, with the new instance or null when
    // the key could not be instantiated. Never called for a request that was released first.
    using Completion = std::function<void(engine::GameObject* instance)>;

    virtual ~ModelSource() = default;

    // Starts making an instance of `key` at the world position and rotation, as a child of `parent`.
    // Returns the request's id (never 0).
    virtual std::uint64_t InstantiateAsync(const std::string& key, const engine::Vector3& position,
                                           const engine::Quaternion& rotation, engine::Transform* parent,
                                           Completion done) = 0;
    // Destroys the request's instance, or drops the request while it is still running.
    virtual void ReleaseInstance(std::uint64_t request) = 0;

    // The source the preview uses: the one set, else the catalog's while a catalog is current, else null.
    static ModelSource* Current();
    static void SetCurrent(ModelSource* source);
};
