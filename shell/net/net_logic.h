// NetLogic: the client's road to the game server. Requests wait in a first-in-first-out queue and go out
// one at a time to the environment's base address, with the device information as headers; each is tried
// up to three times in a row, and after the third failure the failure is reported once and the queue holds
// until Retry().
//
// An engine object, so that scripts and other holders keep it by weak handle: whoever made it (the boot
// component) owns it, and a handle to it reads as null once the owner has freed it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/http/http_client.h"
#include "shell/devices/string_dictionary.h"
#include "shell/net/net_settings.h"
#include "shell/script/callbacks.h"

class BaseDevices;

class NetLogic : public engine::Object {
public:
    // Reads the environment name and takes the device dictionary of `devices` (already listed).
    NetLogic(BaseDevices& devices, engine::http::HttpClient& http, const NetSettings& settings = {});
    // The same with the device bridge of the current shell services, which must exist and be listed.
    explicit NetLogic(engine::http::HttpClient& http, const NetSettings& settings = {});
    ~NetLogic() override;
    NetLogic(const NetLogic&) = delete;
    NetLogic& operator=(const NetLogic&) = delete;

    // The base address of the current environment, without a trailing "/".
    std::string ip;
    // The common headers: the device bridge's dictionary itself, shared.
    std::shared_ptr<StringDictionary> head;
    // The id of the next request record, shared by all instances; ids are never reused.
    static inline std::int32_t webDataId = 1;

    // Queues a POST of `data` (form fields, may be empty) to ip + name. `success` gets the answer text,
    // `fail` the result code of the last of three failed attempts; at most one of them is called, once.
    // `head` goes out after the device entries; a name already among them replaces that entry's value.
    void CallCloudFunction(const std::string& name, const StringDictionary& data, ACTION_STRING success,
                           ACTION_INT fail, const StringDictionary& head = {});
    // Sends the held record again, with three fresh attempts. Ignored on an idle queue and while the current
    // record is still in flight (a record never has two requests in flight).
    void Retry();
    // Sends the current record once more, counting an attempt. Nothing when there is none or it is in flight.
    void SendWebRequest();
    // Replaces the common headers.
    void SetHead(std::shared_ptr<StringDictionary> dictionary);

    // "test", "debug" and unknown names: the test server; "adLog" and "production": the production server.
    static std::string BaseAddressFor(const std::string& env, const NetSettings& settings);

    // For diagnostics and tests.
    std::size_t Waiting() const { return webDataQueue.size(); }
    bool Busy() const { return static_cast<bool>(curWebDate); }
    bool Held() const { return held_ && !inFlight_; }

private:
    struct SendWebData {
        std::int32_t id = 0;
        std::string name;
        StringDictionary data;
        std::function<void(const engine::http::Response&)> success;
        StringDictionary head;
        std::int32_t sendCount = 0;
        bool IsDone = false;
    };

    void SendWebRequest(const std::string& name, const StringDictionary& data,
                        std::function<void(const engine::http::Response&)> success,
                        const StringDictionary& head);
    void OnComplete(const std::shared_ptr<SendWebData>& record, const engine::http::Response& response);
    void Deliver(const std::shared_ptr<SendWebData>& record, const engine::http::Response& response);

    engine::http::HttpClient& http_;
    NetSettings settings_;
    std::deque<std::shared_ptr<SendWebData>> webDataQueue;
    std::shared_ptr<SendWebData> curWebDate;
    bool inFlight_ = false;
    bool held_ = false;  // the current record failed three times and was reported
    engine::http::RequestId flight_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
