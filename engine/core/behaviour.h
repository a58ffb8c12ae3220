// Behaviour: a component that the engine calls at its moments, in the order Engine::Step documents.
// Awake runs inside the call that adds the component (or, for a scene being loaded, when the whole
// scene is in place); Start runs once before the first Update.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"

namespace engine {

class Behaviour : public Component {
public:
    Behaviour() = default;
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}

    // Runs `co` up to its first wait, then leaves it to the engine. Disabling or destroying this
    // behaviour stops it.
    CoHandle StartCoroutine(Co co);
    void StopCoroutine(CoHandle h);
    void StopAllCoroutines();

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

private:
    friend class Engine;
    friend class GameObject;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable has run without a matching OnDisable
    std::size_t listIndex_ = 0;   // slot in the engine's behaviour list
    bool listed_ = false;
};

}  // namespace engine
