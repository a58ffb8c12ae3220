// A behaviour that records every engine moment it receives, for tests of the frame order.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"

namespace enginetest {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public engine::Behaviour {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }
    void Note(const std::string& what) { Journal().push_back(tag_ + "." + what); }

private:
    std::string tag_;
};

}  // namespace enginetest
