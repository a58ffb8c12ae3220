#include "shell/boot/bind/bind_boot.h"

#include "engine/lua/bind.h"
#include "engine/lua/function.h"
#include "engine/ui/bind/bind_ui.h"
#include "engine/ui/image.h"
#include "shell/audio/audio_player.h"
#include "shell/audio/bind/bind_audio.h"
#include "shell/boot/launcher.h"
#include "shell/devices/bind/bind_devices.h"
#include "shell/input/bind/bind_input.h"
#include "shell/input/input_manager.h"
#include "shell/net/bind/bind_net.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"

void RegisterShellBoot() {
    engine::lua::RegisterEngineUi();
    RegisterShellDevices();
    RegisterShellAudio();
    RegisterShellNet();
    RegisterShellInput();
    if (engine::reflect::Registry::Global().Has<Launcher>()) return;

    // The services are held by weak handle, so a script that kept one past the boot component's end
    // is refused ("attempt to use a destroyed ...") instead of reaching freed memory.
    engine::lua::Class<Launcher, engine::Behaviour>("Launcher")
        .Static("Instance", &Launcher::Instance)
        .Static("inputManager", &Launcher::inputManager)
        .Static("mainVersion", &Launcher::mainVersion)
        .Static("NetLogic", &Launcher::NetLogic)
        .Field("UI", &Launcher::UI)
        .Field("BaseCanvas", &Launcher::BaseCanvas)
        .Field("PopCanvas", &Launcher::PopCanvas)
        .Field("LoadingCanvas", &Launcher::LoadingCanvas)
        .Field("BlockCanvas", &Launcher::BlockCanvas)
        .Field("FakeAdsCanvas", &Launcher::FakeAdsCanvas)
        .Field("DebugConsole", &Launcher::DebugConsole)
        .Field("FPSCanvas", &Launcher::FPSCanvas)
        .Field("loadingFillBar", &Launcher::loadingFillBar)
        .Field("LocalNetData", &Launcher::LocalNetData)
        .Field("AudioPlayer", &Launcher::AudioPlayer)
        .Field("ConfigData", &Launcher::ConfigData)
        .Field("UserLocalData", &Launcher::UserLocalData)
        .Field("_LuaFuncDevicesEvent", &Launcher::_LuaFuncDevicesEvent)
        .Field("curKey", &Launcher::curKey)
        .Field("addressTask", &Launcher::addressTask)
        .Field("serverErrorPanel", &Launcher::serverErrorPanel)
        .Property("devices", [](Launcher& l) { return l.devices.object(); });
}
