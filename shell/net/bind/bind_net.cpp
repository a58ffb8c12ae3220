#include "shell/net/bind/bind_net.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"

void RegisterShellNet() {
    engine::lua::RegisterEngineCore();
    if (engine::reflect::Registry::Global().Has<LocalNetData>()) return;

    engine::lua::Class<LocalNetData, engine::Behaviour>("LocalNetData")
        .Method("Init", &LocalNetData::Init)
        .Method("Get", &LocalNetData::Get)
        .Method("GetAccessKey", &LocalNetData::GetAccessKey)
        .Static("GetAccessKeyEditor", &LocalNetData::GetAccessKeyEditor);

    // Known to scripts so that Launcher.NetLogic hands out a handle; it publishes no member of its own yet.
    engine::lua::Class<NetLogic, engine::Object>("NetLogic");
}
