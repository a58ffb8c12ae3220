// Components for loader tests, registered in a registry of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/component_registry.h"
#include "engine/catalog/text_asset.h"
#include "engine/core/behaviour.h"

namespace testing_catalog {

struct Spinner : engine::Behaviour {
    float speed = 0;
    int turns = 0;
    bool loud = false;
    std::string label;
    engine::Vector3 axis{0, 1, 0};
    engine::Quaternion tilt{1, 0, 0, 0};
    engine::Ref<engine::GameObject> target;
    engine::Ref<Spinner> partner;
    engine::Ref<engine::Transform> pivot;
    std::shared_ptr<engine::TextAsset> note;
    std::vector<engine::Ref<engine::GameObject>> friends;
    // What Awake saw: fields must be in place by then.
    float speedAtAwake = -1;
    bool targetAtAwake = false;
    void Awake() override {
        speedAtAwake = speed;
        targetAtAwake = static_cast<bool>(target);
    }
};

struct Marker : engine::Component {
    std::string tag;
};

inline engine::catalog::ComponentRegistry& TestTypes() {
    static engine::catalog::ComponentRegistry r = [] {
        engine::catalog::ComponentRegistry reg;
        reg.Register<Spinner>("Spinner")
            .Field("speed", &Spinner::speed)
            .Field("turns", &Spinner::turns)
            .Field("loud", &Spinner::loud)
            .Field("label", &Spinner::label)
            .Field("axis", &Spinner::axis)
            .Field("tilt", &Spinner::tilt)
            .Field("target", &Spinner::target)
            .Field("partner", &Spinner::partner)
            .Field("pivot", &Spinner::pivot)
            .Field("note", &Spinner::note)
            .Field("friends", &Spinner::friends);
        reg.Register<Marker>("Marker").Field("tag", &Marker::tag);
        return reg;
    }();
    return r;
}

}  // namespace testing_catalog
