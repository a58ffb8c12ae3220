#include "shell/net/net_logic.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/errors.h"
#include "shell/devices/base_devices.h"
#include "shell/diag/xdebug.h"
#include "shell/services/shell_services.h"

namespace {

std::string WithoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

engine::http::Fields ToFields(const StringDictionary& d) {
    engine::http::Fields out;
    out.reserve(d.size());
    for (auto& [k, v] : d) out.emplace_back(k, v);
    return out;
}

std::string HeaderKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// A header is set, not added: a later value of the same name (names ignore case on the wire) takes the
// earlier one's place, so the server never gets two values, say the device's "os" and the caller's own.
// `positions` maps each name in lower case to its place in `headers`, so that a device listing of many
// members does not cost a pass over all the headers for each one.
void SetHeader(engine::http::Fields& headers, std::unordered_map<std::string, std::size_t>& positions,
               const std::string& name, const std::string& value) {
    auto [it, added] = positions.emplace(HeaderKey(name), headers.size());
    if (added)
        headers.emplace_back(name, value);
    else
        headers[it->second].second = value;
}

// Answers can be megabytes, and a log line is kept in memory by every sink: a line shows the head of
// the answer and how much was left out, cut where no UTF-8 sequence is split.
constexpr std::size_t kAnswerHeadBytes = 512;

std::string Head(const std::string& text) {
    if (text.size() <= kAnswerHeadBytes) return text;
    std::size_t n = kAnswerHeadBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n) + "\u2026 (" + std::to_string(text.size() - n) + " more bytes)";
}

// No answer of the game server is anywhere near this; an endless or runaway body fails the try as a
// data processing error instead of filling memory.
constexpr std::size_t kMaxAnswerBytes = 4u << 20;

// Seconds to the transport's milliseconds, of which it takes at most INT_MAX. The configuration refuses
// more; a setting made in code past that is held at the end of the range instead of overflowing the
// conversion (infinity included). Zero, negative and NaN mean no limit.
std::chrono::milliseconds Millis(double seconds) {
    constexpr double kMaxSeconds = 2147483;
    if (!(seconds > 0)) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<long long>(std::min(seconds, kMaxSeconds) * 1000.0));
}

}  // namespace

std::string NetLogic::BaseAddressFor(const std::string& env, const NetSettings& settings) {
    bool production = env == "adLog" || env == "production";
    return WithoutTrailingSlash(production ? settings.productionBaseUrl : settings.testBaseUrl);
}

NetLogic::NetLogic(BaseDevices& devices, engine::http::HttpClient& http, const NetSettings& settings)
    : engine::Object("NetLogic"), http_(http), settings_(settings) {
    ip = BaseAddressFor(devices.GetENV(), settings_);
    head = devices.GetDeviceInfos();
    if (!head) head = std::make_shared<StringDictionary>();
}

NetLogic::NetLogic(engine::http::HttpClient& http, const NetSettings& settings)
    : NetLogic(RequireDeviceBridge("NetLogic"), http, settings) {}

NetLogic::~NetLogic() {
    *alive_ = false;
    if (inFlight_) http_.Cancel(flight_);
}

void NetLogic::SetHead(std::shared_ptr<StringDictionary> dictionary) {
    head = dictionary ? std::move(dictionary) : std::make_shared<StringDictionary>();
}

void NetLogic::CallCloudFunction(const std::string& name, const StringDictionary& data, ACTION_STRING success,
                                 ACTION_INT fail, const StringDictionary& headers) {
    std::string label = name + "_v" + ShellServices::mainVersion;
    auto mapper = [label, success = std::move(success),
                   fail = std::move(fail)](const engine::http::Response& r) {
        if (r.result == engine::http::Result::Success) {
            XDebug::LogInfo("Net : receive success" + label + Head(r.text));
            InvokeIfSet(success, r.text);
        } else {
            XDebug::LogInfo("Net : receive fail" + label + Head(r.text) + engine::http::ResultName(r.result));
            InvokeIfSet(fail, static_cast<int>(r.result));
        }
    };
    SendWebRequest(name, data, std::move(mapper), headers);
}

void NetLogic::SendWebRequest(const std::string& name, const StringDictionary& data,
                              std::function<void(const engine::http::Response&)> success,
                              const StringDictionary& headers) {
    auto record = std::make_shared<SendWebData>();
    record->id = webDataId++;
    record->name = name;
    record->data = data;
    record->success = std::move(success);
    record->head = headers;
    if (curWebDate) {
        webDataQueue.push_back(std::move(record));
        return;
    }
    curWebDate = std::move(record);
    SendWebRequest();
}

void NetLogic::SendWebRequest() {
    if (!curWebDate || inFlight_) return;
    auto record = curWebDate;
    ++record->sendCount;
    XDebug::LogInfo("Net : send" + std::to_string(record->id) + std::to_string(record->sendCount) +
                    record->name + "_v" + ShellServices::mainVersion);

    engine::http::Request request;
    request.method = engine::http::Method::Post;
    request.maxBodyBytes = kMaxAnswerBytes;
    request.url = ip + record->name;
    request.form = ToFields(record->data);
    std::unordered_map<std::string, std::size_t> positions;
    for (auto& [k, v] : *head) SetHeader(request.headers, positions, k, v);
    for (auto& [k, v] : record->head) SetHeader(request.headers, positions, k, v);
    request.timeout = Millis(settings_.requestTimeoutSeconds);
    request.connectTimeout = Millis(settings_.connectTimeoutSeconds);

    inFlight_ = true;
    std::weak_ptr<bool> alive = alive_;
    flight_ = http_.Send(std::move(request), [this, alive, record](const engine::http::Response& r) {
        if (auto a = alive.lock(); a && *a) OnComplete(record, r);
    });
}

// A callback that throws is reported and counts as having returned: the queue goes on exactly as it would
// have, so one faulty script callback never wedges every later server call.
void NetLogic::Deliver(const std::shared_ptr<SendWebData>& record, const engine::http::Response& response) {
    if (!record->success) return;
    engine::Guarded("NetLogic callback for " + record->name, [&] { record->success(response); });
}

void NetLogic::OnComplete(const std::shared_ptr<SendWebData>& record,
                          const engine::http::Response& response) {
    inFlight_ = false;
    if (record != curWebDate) return;
    if (response.result != engine::http::Result::Success) {
        // The receive line names only the result; why the try failed (refused, no such host, timed
        // out, the status) is for whoever reads the log.
        XDebug::LogWarning("NetLogic: " + record->name + " try " + std::to_string(record->sendCount) +
                           " failed: " + engine::http::ResultName(response.result) + " (" +
                           (response.error.empty() ? "no reason given" : response.error) + ")");
    }
    if (response.result == engine::http::Result::Success) {
        held_ = false;
        record->IsDone = true;
        Deliver(record, response);
        // Cleared only now, so a call made from the callback queues behind those already waiting.
        if (curWebDate == record) curWebDate.reset();
        if (!curWebDate && !webDataQueue.empty()) {
            curWebDate = std::move(webDataQueue.front());
            webDataQueue.pop_front();
            SendWebRequest();
        }
    } else if (record->sendCount <= 2) {
        SendWebRequest();
    } else {
        record->IsDone = true;
        held_ = true;  // before the callback, which may well call Retry()
        Deliver(record, response);
    }
}

void NetLogic::Retry() {
    if (!curWebDate || inFlight_) return;
    // A record that is done but not held has just succeeded (Retry from its own success callback): it is
    // finished, and sending it again would repeat a call that worked.
    if (curWebDate->IsDone && !held_) return;
    if (held_) {
        held_ = false;
        curWebDate->sendCount = 0;
        curWebDate->IsDone = false;
    }
    SendWebRequest();
}
