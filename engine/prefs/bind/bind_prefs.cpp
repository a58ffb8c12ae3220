/*
 * Exposes the settings store to scripts as the static functions of engine.PlayerPrefs. Each
 * function forwards to whichever store is current when it is called, so registration does not need
 * an open store, but the calls do.
 */
#include "engine/prefs/bind/bind_prefs.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/lua/bind.h"
#include "engine/prefs/prefs.h"

namespace engine::lua {
namespace {

// The class table of engine.PlayerPrefs is all statics.
struct PlayerPrefsTable {};

// Looked up on every call rather than captured at registration, so a store that is closed and
// replaced by another needs no new registration. It throws instead of returning null, which lets
// the functions below use the result directly.
Prefs& Store() {
    Prefs* p = Prefs::Current();
    if (!p) throw std::logic_error("no settings store is open");
    return *p;
}

}  // namespace

void RegisterEnginePrefs() {
    // The registry itself is the guard against registering twice; the empty PlayerPrefsTable type
    // serves as the key.
    if (reflect::Registry::Global().Has<PlayerPrefsTable>()) return;
    // In this chain the first Doc describes the class, and each later Params and Doc describes the
    // Static before it. Defaults fills in the last parameter when a script leaves it out, so
    // GetInt("k") on a missing key gives 0 and GetString("k") an empty text. Save calls Store()
    // and drops the result, so it still throws when no store is open.
    Class<PlayerPrefsTable>("engine.PlayerPrefs")
        .Doc(
            "The persistent settings: numbers and texts under text keys, kept in the data folder across "
            "runs. "
            "Every write is on disk when the call returns. A key holds one type at a time: reading it as "
            "another gives the default. Without an open store every call is a host error.")
        .Static(
            "GetFloat", [](const std::string& key, float def) { return Store().GetFloat(key, def); },
            reflect::Defaults(0.0f))
        .Params({"key", "defaultValue"})
        .Doc("The number stored under key, or defaultValue.")
        .Static("SetFloat", [](const std::string& key, float value) { Store().SetFloat(key, value); })
        .Params({"key", "value"})
        .Doc("Stores a number (32-bit float) under key, replacing whatever was there.")
        .Static(
            "GetInt", [](const std::string& key, std::int32_t def) { return Store().GetInt(key, def); },
            reflect::Defaults(std::int32_t{0}))
        .Params({"key", "defaultValue"})
        .Doc("The integer stored under key, or defaultValue.")
        .Static("SetInt", [](const std::string& key, std::int32_t value) { Store().SetInt(key, value); })
        .Params({"key", "value"})
        .Doc("Stores a 32-bit integer under key, replacing whatever was there.")
        .Static(
            "GetString",
            [](const std::string& key, const std::string& def) { return Store().GetString(key, def); },
            reflect::Defaults(std::string()))
        .Params({"key", "defaultValue"})
        .Doc("The text stored under key, or defaultValue.")
        .Static("SetString",
                [](const std::string& key, const std::string& value) { Store().SetString(key, value); })
        .Params({"key", "value"})
        .Doc("Stores a text under key, replacing whatever was there.")
        .Static("HasKey", [](const std::string& key) { return Store().HasKey(key); })
        .Params({"key"})
        .Doc("Whether anything is stored under key.")
        .Static("DeleteKey", [](const std::string& key) { Store().DeleteKey(key); })
        .Params({"key"})
        .Doc("Removes key and its value.")
        .Static("DeleteAll", [] { Store().DeleteAll(); })
        .Doc("Removes every key.")
        .Static("Save", [] { Store(); })
        .Doc("Does nothing: every write is already saved. Kept for scripts that call it.");
}

}  // namespace engine::lua
