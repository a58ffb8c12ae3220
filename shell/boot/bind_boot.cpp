/*
 * Registers in one pass the classes that scripts use at the takeover: the two device bridges, the
 * audio player, the canned responses, the request queue, the input manager, the frame meter, the
 * log functions and finally the launcher that hands several of them out. A single registry check
 * on the launcher guards the whole pass.
 */
#include "shell/boot/bind_boot.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/function.h"
#include "engine/ui/bind/bind_ui.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "shell/audio/audio_player.h"
#include "shell/boot/launcher.h"
#include "shell/devices/android_devices.h"
#include "shell/devices/fake_devices.h"
#include "shell/diag/fps_updater.h"
#include "shell/diag/xdebug.h"
#include "shell/input/input_manager.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"

namespace {

using engine::reflect::Defaults;
using engine::reflect::VarArgs;

// The device bridges are components, so scripts hold them as the concrete class; both publish the
// contract's operations under the same names.
template <class Devices>
void RegisterDevices(const char* name) {
    // The member pointers are taken from Devices itself, so a method added here must exist in both
    // bridge classes or the template won't compile for one of them.
    engine::lua::Class<Devices, engine::Behaviour>(name)
        .Method("CallNative", &Devices::CallNative)
        .Method("CallNativeAsync", &Devices::CallNativeAsync)
        .Method("GetDeviceInfo", &Devices::GetDeviceInfo)
        .Method("GetENV", &Devices::GetENV)
        .Method("GetAccessKey", &Devices::GetAccessKey)
        .Method("IsShenHe", &Devices::IsShenHe);
}

}  // namespace

void RegisterShellBindings() {
    engine::lua::RegisterEngineUi();
    // One check stands for the whole list: Launcher is registered last, so a pass that reached it
    // had already registered the classes before it. Keep it last when adding a class.
    if (engine::reflect::Registry::Global().Has<Launcher>()) return;

    // The launcher's devices property returns the object behind the bridge interface, so both
    // classes that can be there are registered, whichever one the run uses.
    RegisterDevices<FakeDevices>("FakeDevices");
    RegisterDevices<AndroidDevices>("AndroidDevices");

    // Defaults(false) lets a script leave out PlayEffect's last argument. The volumes are bound as
    // getter and setter pairs, so assigning one from a script runs the setter instead of writing a
    // field.
    engine::lua::Class<AudioPlayer, engine::Behaviour>("AudioPlayer")
        .Method("Init", &AudioPlayer::Init)
        .Method("PlayBGM", &AudioPlayer::PlayBGM)
        .Method("PlayEffect", &AudioPlayer::PlayEffect, Defaults(false))
        .Method("StopEffect", &AudioPlayer::StopEffect)
        .Method("QuietEffect", &AudioPlayer::QuietEffect)
        .Method("UnQuietEffect", &AudioPlayer::UnQuietEffect)
        .Method("StopAllEffect", &AudioPlayer::StopAllEffect)
        .Property("BgmVolume", &AudioPlayer::BgmVolume, &AudioPlayer::SetBgmVolume)
        .Property("EffectVolume", &AudioPlayer::EffectVolume, &AudioPlayer::SetEffectVolume)
        .Static("Instance", &AudioPlayer::Instance);

    // Launcher::Start calls Init on the scene's instance before the scripts take over.
    // GetAccessKeyEditor is static, so a script calls it on the class without an instance.
    engine::lua::Class<LocalNetData, engine::Behaviour>("LocalNetData")
        .Method("Init", &LocalNetData::Init)
        .Method("Get", &LocalNetData::Get)
        .Method("GetAccessKey", &LocalNetData::GetAccessKey)
        .Static("GetAccessKeyEditor", &LocalNetData::GetAccessKeyEditor);

    // Known to scripts so that Launcher hands out handles to them; they publish no member of their own yet.
    engine::lua::Class<NetLogic, engine::Object>("NetLogic");
    // Based on engine::Object because the launcher owns it through a unique_ptr instead of adding
    // it as a component. RebootScripts frees it and makes another, so a handle kept from before
    // the reboot goes dead.
    engine::lua::Class<InputManager, engine::Object>("InputManager");

    engine::lua::Class<FpsUpdater, engine::Behaviour>("FpsUpdater").Field("fpsText", &FpsUpdater::fpsText);

    // Named without a base class and given static functions only, so scripts call it without an
    // instance. The lambdas give each bound function a plain signature that takes its string by
    // value.
    engine::lua::Class<XDebug>("XDebug")
        .Static("LogTrace", [](std::string s) { XDebug::LogTrace(s); })
        .Static("LogInfo", [](std::string s) { XDebug::LogInfo(s); })
        .Static("LogInfoFormat",
                [](std::string format, VarArgs<std::string> args) {
                    // Copies the script's extra arguments into the vector that is passed on: a
                    // format followed by "a" and "b" gives {"a", "b"}, and a format alone gives an
                    // empty vector.
                    XDebug::LogInfoFormat(format, std::vector<std::string>(args.begin(), args.end()));
                })
        .Static("LogDebugException", [](std::string s) { XDebug::LogDebugException(s); })
        .Static("LogWarning", [](std::string s) { XDebug::LogWarning(s); })
        .Static("LogError", [](std::string s) { XDebug::LogError(s); })
        .Static("LogException", [](std::string s) { XDebug::LogException(s); });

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
