// LocalNetData: canned answers in place of the game server. Each text asset answers the endpoint path
// that its name spells with "_" for "/"; scripts call it with the request queue's arguments and get the
// stored text a moment later. It also holds the simulated host's device listing and access key.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "shell/devices/string_dictionary.h"
#include "shell/net/text_asset.h"
#include "shell/script/callbacks.h"

class LocalNetData : public engine::Behaviour {
public:
    static inline const std::string kNotFound = "{\"error\":404}";
    static constexpr float kAnswerDelay = 0.05f;

    std::vector<TextAssetRef> data;
    std::unordered_map<std::string, TextAssetRef> data2;
    bool init = false;

    // Builds the lookup table once; later calls (and later changes to `data`) change nothing.
    void Init();
    void Start() override { Init(); }

    // The text stored under `name`, or {"error":404}.
    std::string Get(const std::string& name) const;
    // After 0.05 s of game time calls `cb` with Get(name). `data`, `fail` and `head` are not used; without
    // `cb` nothing happens at all.
    void CallCloudFunction(const std::string& name, const StringDictionary& data, ACTION_STRING cb,
                           ACTION_INT fail, const StringDictionary& head = {});
    // The last element of the "AccessKey" asset (a JSON array, or an object's member values); "" without
    // such an asset. Throws when the asset is not JSON, is empty, or its last element is not a string.
    std::string GetAccessKey() const;
    static std::string GetAccessKeyEditor() { return ""; }

private:
    engine::Co Answer(std::string name, ACTION_STRING cb);
};
