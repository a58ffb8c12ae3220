/*
 * Exposes the canned answers, the request queue and the encryption helper to Lua scripts.
 * RegisterShellNet is the entry: it brings in the engine types first and then the classes that
 * build on them. A script's server call, on either class, passes through one shared adapter that
 * turns optional string tables into the dictionaries the C++ methods take, so a script can use
 * both with the same arguments.
 */
#include "shell/net/bind/bind_net.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/catalog/bind/bind_catalog.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"
#include "shell/net/rsa.h"

namespace {

using Table = std::optional<std::map<std::string, std::string>>;
using engine::reflect::Defaults;

// A missing table and an empty one both give an empty dictionary. The map is walked in byte order
// of its keys, so "Z" is set before "a".
StringDictionary ToDictionary(const Table& table) {
    StringDictionary d;
    if (table)
        for (auto& [k, v] : *table) d.Set(k, v);
    return d;
}

// The request queue and the canned answers take the same call: tables of strings for the form fields
// and the headers, everything after the name optional.
template <class Server>
void CallCloudFunction(Server& server, const std::string& name, const Table& data, ACTION_STRING success,
                       ACTION_INT fail, const Table& head) {
    // The callbacks are this function's own copies, so they can be moved on. One that the script
    // left out arrives as the empty callback given in Defaults at registration.
    server.CallCloudFunction(name, ToDictionary(data), std::move(success), std::move(fail),
                             ToDictionary(head));
}

void RegisterLocalNetData() {
    engine::lua::Class<LocalNetData, engine::Behaviour>("LocalNetData")
        .PrebuiltMembers()
        .Doc("Canned answers in place of the game server: each text asset answers the path its name spells.")
        .Method("Init", &LocalNetData::Init)
        .Doc("Builds the table of answers from data, once.")
        .Method("CallCloudFunction", &CallCloudFunction<LocalNetData>,
                Defaults(Table(), ACTION_STRING(), ACTION_INT(), Table()))
        .Params({"name", "data", "cb", "fail", "head"})
        .Doc("After 0.05 s of game time calls cb with Get(name); data, fail and head are not used.")
        .Method("Get", &LocalNetData::Get)
        .Params({"name"})
        .Doc("The text stored under the path name, or {\"error\":404}.")
        .Method("GetAccessKey", &LocalNetData::GetAccessKey)
        .Doc("The last element of the \"AccessKey\" asset, or \"\" without one.")
        .Static("GetAccessKeyEditor", &LocalNetData::GetAccessKeyEditor)
        .Field("data", &LocalNetData::data)
        .Doc("The text assets of the answers, as the scene gave them; read by Init.");
}

void RegisterNetLogic() {
    // A script passes form fields and headers as tables of strings; a table has no order, so they go
    // out sorted by name. Everything after the name may be left out.
    engine::lua::Class<NetLogic, engine::Object>("NetLogic")
        .Doc("The request queue to the game server: one request at a time, three tries each.")
        .Method("CallCloudFunction", &CallCloudFunction<NetLogic>,
                Defaults(Table(), ACTION_STRING(), ACTION_INT(), Table()))
        .Params({"name", "data", "success", "fail", "head"})
        .Doc(
            "Queues a POST of the form fields data to the server's path name; success gets the answer, fail "
            "the "
            "result code after three failed tries.")
        .Method("Retry", &NetLogic::Retry)
        .Doc("Sends the held request again after its final failure.")
        .Method("SendWebRequest", [](NetLogic& net) { net.SendWebRequest(); })
        .Doc("Sends the current request once more, counting a try; nothing when there is none.")
        .Property(
            "Head",
            [](NetLogic&) -> std::map<std::string, std::string> {
                // Reading throws instead of returning an empty table, which a script could mistake
                // for there being no headers.
                throw std::logic_error("NetLogic.Head can only be assigned");
            },
            [](NetLogic& net, const std::map<std::string, std::string>& head) {
                // Each assignment builds a new dictionary. The one held before, at first the
                // device bridge's own shared one, is therefore left unchanged, and later edits to
                // the script's table do not reach the headers.
                net.SetHead(std::make_shared<StringDictionary>(ToDictionary(head)));
            })
        .Doc("Write-only: replaces the headers sent with every request (sorted by name).");

    // The 53 bytes follow from the built-in 512-bit key: a 64-byte modulus less the 11 bytes that
    // PKCS #1 v1.5 padding takes at least.
    engine::lua::Class<RSA>("RSA")
        .Doc("Encryption of short texts with the game server's public key, for request signs.")
        .Static("Encrypt", &RSA::Encrypt)
        .Params({"data"})
        .Doc("The Base64 ciphertext of data (at most 53 bytes); logs the text and the result.");
}

}  // namespace

void RegisterShellNet() {
    engine::lua::RegisterEngineCore();
    engine::lua::RegisterEngineCatalog();  // the text assets of the canned answers
    // LocalNetData stands for the whole group, so a class added here belongs below this check. The
    // two engine registrations above run on every call and must tolerate being repeated.
    if (engine::reflect::Registry::Global().Has<LocalNetData>()) return;
    RegisterLocalNetData();
    RegisterNetLogic();
}
