#include "shell/net/bind/bind_net.h"

#include <map>
#include <optional>
#include <string>

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"

namespace {

StringDictionary ToDictionary(const std::optional<std::map<std::string, std::string>>& table) {
    StringDictionary d;
    if (table)
        for (auto& [k, v] : *table) d.Set(k, v);
    return d;
}

}  // namespace

void RegisterShellNet() {
    engine::lua::RegisterEngineCore();
    if (engine::reflect::Registry::Global().Has<LocalNetData>()) return;

    engine::lua::Class<LocalNetData, engine::Behaviour>("LocalNetData")
        .Method("Init", &LocalNetData::Init)
        .Method("Get", &LocalNetData::Get)
        .Method("GetAccessKey", &LocalNetData::GetAccessKey)
        .Static("GetAccessKeyEditor", &LocalNetData::GetAccessKeyEditor);

    // A script passes form fields and headers as tables of strings; a table has no order, so they go
    // out sorted by name. Everything after the name may be left out.
    using Table = std::optional<std::map<std::string, std::string>>;
    engine::lua::Class<NetLogic, engine::Object>("NetLogic")
        .Method(
            "CallCloudFunction",
            [](NetLogic& net, const std::string& name, const Table& data, ACTION_STRING success,
               ACTION_INT fail, const Table& head) {
                net.CallCloudFunction(name, ToDictionary(data), std::move(success), std::move(fail),
                                      ToDictionary(head));
            },
            engine::reflect::Defaults(Table(), ACTION_STRING(), ACTION_INT(), Table()))
        .Method("Retry", &NetLogic::Retry);
}
