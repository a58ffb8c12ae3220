/*
 * Makes the asset catalog operations and the content address callable from scripts.
 * RegisterShellAssets sets up the engine's own bindings first, then the handle type, the
 * operations and the address class. The lambdas for loads and instantiations forward to
 * AddressableExtension and wrap the handle they get in an OperationHandle, which the script value
 * then owns. A script reads progress and result through that wrapper and passes it back to release
 * an instance.
 */
#include "shell/assets/bind/bind_assets.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/catalog/bind/bind_catalog.h"
#include "engine/catalog/handle.h"
#include "engine/core/game_object.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/function.h"
#include "shell/assets/addressable_extension.h"
#include "shell/assets/addressable_url.h"

namespace {

using engine::catalog::AsyncOperationHandle;
using engine::reflect::Defaults;

// An operation handle as scripts hold it: an object their value owns, so that it goes with the value.
// Dropping it does not release the operation; ReleaseInstanceHandle (or Release) does.
class OperationHandle final : public engine::Object {
public:
    // Takes the handle by value and moves it in, so the wrapper keeps its own handle for as long
    // as the script value lives.
    explicit OperationHandle(AsyncOperationHandle h) : handle(std::move(h)) {}
    AsyncOperationHandle handle;
};

// Wraps a handle for return to a script, with ownership passing to the caller. The result is never
// null, even for an invalid handle, so a script has to ask IsValid rather than compare with nil.
std::unique_ptr<OperationHandle> Handed(AsyncOperationHandle h) {
    return std::make_unique<OperationHandle>(std::move(h));
}

// Each accessor asks the wrapped handle at the moment of the call and nothing is cached here, so a
// script can keep one object and poll IsDone or PercentComplete on it.
void RegisterHandle() {
    using engine::catalog::AsyncStatus;
    engine::lua::Enum<AsyncStatus>(
        "AsyncOperationStatus",
        {{"None", AsyncStatus::None}, {"Succeeded", AsyncStatus::Succeeded}, {"Failed", AsyncStatus::Failed}},
        "How an asset operation ended.");
    engine::lua::Class<OperationHandle, engine::Object>("AsyncOperationHandle")
        .Doc("The handle of an asset operation: scene load, load, instantiation.")
        .Method("IsValid", [](OperationHandle& h) { return h.handle.IsValid(); })
        .Doc("The operation exists and has not been released.")
        .Property("IsDone", [](OperationHandle& h) { return h.handle.IsDone(); })
        .Property("Status", [](OperationHandle& h) { return h.handle.Status(); })
        .Doc("An AsyncOperationStatus.")
        .Property("Result", [](OperationHandle& h) { return h.handle.Result(); })
        .Doc("The loaded asset, or the new object; nil while running, after a failure, or once released.")
        .Property("PercentComplete", [](OperationHandle& h) { return h.handle.PercentComplete(); })
        .Method("Release", [](OperationHandle& h) { h.handle.Release(); })
        .Doc("Gives back what the operation holds (an instance is destroyed).");
}

void RegisterAddressableExtension() {
    // The scene mode enum belongs to the engine and may already have been registered elsewhere, so
    // it is added only when the registry does not know it. It comes before the class because
    // LoadScene uses one of its values as a default argument.
    if (!engine::reflect::Registry::Global().FindEnum(typeid(engine::LoadSceneMode)))
        engine::lua::Enum<engine::LoadSceneMode>(
            "engine.LoadSceneMode",
            {{"Single", engine::LoadSceneMode::Single}, {"Additive", engine::LoadSceneMode::Additive}},
            "Whether a scene load replaces the scenes or adds to them.");
    engine::lua::Class<AddressableExtension>("AddressableExtension")
        .Doc(
            "The scripts' way into the asset catalog: foreground loads are counted on "
            "Launcher.Instance.addressTask, "
            "and background preloads wait while any runs.")
        .Static(
            "LoadScene",
            [](const std::string& key, ACTION onCompleted, engine::LoadSceneMode loadMode,
               bool activateOnLoad, int priority) {
                // The defaults line up with the trailing parameters: four values for five
                // parameters leave only key required. They repeat the defaults of the C++
                // declaration, which a call through a lambda does not pick up, so both places must
                // change together.
                return Handed(AddressableExtension::LoadScene(key, std::move(onCompleted), loadMode,
                                                              activateOnLoad, priority));
            },
            Defaults(ACTION(), engine::LoadSceneMode::Single, true, 100))
        .Params({"key", "onCompleted", "loadMode", "activateOnLoad", "priority"})
        .Doc("Loads the scene of key; onCompleted runs when it is in place.")
        .Static(
            "LoadObject",
            [](const std::string& key, ACTION_ENGINEOBJECT callback) {
                // A script may leave out the callback; an empty one is then passed on.
                return Handed(AddressableExtension::LoadObject(key, std::move(callback)));
            },
            Defaults(ACTION_ENGINEOBJECT()))
        .Params({"key", "callback"})
        .Doc("Loads every asset that key (an address or a label) matches; callback gets each one.")
        .Static(
            "InstantiateObject",
            [](const std::string& key, engine::Vector3 position, engine::Quaternion rotation,
               ACTION_ENGINEOBJECT callback, engine::Transform* parent, bool trackHandle) {
                // Three defaults for six parameters, so key, position and rotation are required.
                // The cast gives the null parent its pointer type, since a bare nullptr would be
                // deduced as std::nullptr_t.
                return Handed(AddressableExtension::InstantiateObject(
                    key, position, rotation, std::move(callback), parent, trackHandle));
            },
            Defaults(ACTION_ENGINEOBJECT(), static_cast<engine::Transform*>(nullptr), true))
        .Params({"key", "position", "rotation", "callback", "parent", "trackHandle"})
        .Doc("Makes the prefab of key at position; callback gets the new object, or nil when it failed.")
        .Static("ReleaseInstanceHandle",
                [](OperationHandle* handle) {
                    // Null is filtered here because the next step reads a member through the
                    // pointer. The script's wrapper survives the call; only the operation behind
                    // it is released.
                    if (handle) AddressableExtension::ReleaseInstanceHandle(handle->handle);
                })
        .Params({"handle"})
        .Doc("Releases the instance of an InstantiateObject handle; an invalid handle is ignored.")
        .Static("PreloadObject", &AddressableExtension::PreloadObject)
        .Params({"key"})
        .Doc("Loads key in the background, one key at a time, while no foreground operation runs.")
        .Static("Download", &AddressableExtension::Download)
        .Doc("Downloads all remote content into the cache; reports only in the log.");
}

void RegisterAddressableUrl() {
    using RemoteContent::AddressableURL;
    // Two names differ only in case: URL composes and logs the address on each read, while url
    // returns the stored string without composing it.
    engine::lua::Class<AddressableURL>("RemoteContent.AddressableURL")
        .Doc("The content server's address for the environment and the application version.")
        .StaticProperty("URL", [] { return AddressableURL::URL(); })
        .Doc("InitUrl() on every read.")
        .Static("InitUrl", &AddressableURL::InitUrl)
        .Doc("The base address followed by \"<env>/<version with _ for .>/\"; stored in url and logged.")
        .Static("url", &AddressableURL::url)
        .Doc("The address the last InitUrl made.");
}

}  // namespace

// AddressableExtension serves as the marker for all three registrations below, so a repeated call
// stops at the check and registers none of them twice. The two engine registrations come before
// that check and run on every call.
void RegisterShellAssets() {
    engine::lua::RegisterEngineCore();
    engine::lua::RegisterEngineCatalog();
    if (engine::reflect::Registry::Global().Has<AddressableExtension>()) return;
    RegisterHandle();
    RegisterAddressableExtension();
    RegisterAddressableUrl();
}
