// Components for loader tests, registered in a type registry of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/reflect/registry.h"
#include "engine/catalog/text_asset.h"
#include "engine/core/behaviour.h"

namespace testing_catalog {

// Component types whose fields cover the kinds of value a loader must fill, and the registry that
// ties the names used in content files to them. TestTypes() is handed to a catalog through its
// options; a component in a prefab is then named by its registered string, and its fields by
// theirs. A member left out of the registry, such as speedAtAwake, is not loadable and only
// records what happened.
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
        // Keeps only whether the reference was set at that moment, so a target filled in later
        // still leaves this false.
        targetAtAwake = static_cast<bool>(target);
    }
};

struct Marker : engine::Component {
    std::string tag;
};

// The shapes of field that level components carry: a collider-like component, lists of references to
// it, assets, and lists of assets and of plain values.
struct Box : engine::Component {
    engine::Vector3 size{1, 1, 1};
};
struct Level : engine::Behaviour {
    std::shared_ptr<engine::TextAsset> shape;
    std::vector<engine::Ref<Box>> checkBoxes;
    std::vector<std::shared_ptr<engine::TextAsset>> notes;
    std::vector<float> weights;
    std::vector<std::string> names;
    // Counts SetBoxes calls, which tells a list that came through the setter from one written
    // straight into checkBoxes.
    int boxesSetCount = 0;
    const std::vector<engine::Ref<Box>>& Boxes() const { return checkBoxes; }
    // Replaces the whole list rather than adding to it.
    void SetBoxes(std::vector<engine::Ref<Box>> b) {
        checkBoxes = std::move(b);
        ++boxesSetCount;
    }
};

inline const engine::reflect::Registry& TestTypes() {
    static engine::reflect::Registry r;
    // The initialiser of a local static runs once, so later calls return the same registry without
    // registering the types again.
    static const bool registered = [] {
        r.Class<Spinner>("Spinner")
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
        r.Class<Marker>("Marker").Field("tag", &Marker::tag);
        r.Class<Box>("Box").Field("size", &Box::size);
        // checkBoxes goes through its getter and setter, the other fields through plain member
        // pointers.
        r.Class<Level>("Level")
            .Field("shape", &Level::shape)
            .Property("checkBoxes", &Level::Boxes, &Level::SetBoxes)
            .Field("notes", &Level::notes)
            .Field("weights", &Level::weights)
            .Field("names", &Level::names);
        return true;
    }();
    (void)registered;
    return r;
}

}  // namespace testing_catalog
