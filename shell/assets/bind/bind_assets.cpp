#include "shell/assets/bind/bind_assets.h"

#include <string>
#include <utility>

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/function.h"
#include "shell/assets/addressable_extension.h"

void RegisterShellAssets() {
    engine::lua::RegisterEngineCore();
    if (engine::reflect::Registry::Global().Has<AddressableExtension>()) return;
    engine::lua::Class<AddressableExtension>("AddressableExtension")
        .Doc(
            "The scripts' way into the asset catalog: foreground loads are counted on "
            "Launcher.Instance.addressTask, "
            "and background preloads wait while any runs.")
        .Static(
            "LoadScene",
            [](const std::string& key, ACTION onCompleted) {
                AddressableExtension::LoadScene(key, std::move(onCompleted));
            },
            engine::reflect::Defaults(ACTION()))
        .Params({"key", "onCompleted"})
        .Doc("Loads the scene of key in place of the current one; onCompleted runs when it is in place.")
        .Static("LoadObject",
                [](const std::string& key, ACTION_ENGINEOBJECT callback) {
                    AddressableExtension::LoadObject(key, std::move(callback));
                })
        .Params({"key", "callback"})
        .Doc("Loads every asset that key (an address or a label) matches; callback gets each one.");
}
