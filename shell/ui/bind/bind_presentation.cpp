/*
 * Makes the presentation helpers callable from Lua by describing their functions, parameter names
 * and defaults to the engine's binding registry. RegisterShellPresentation is the way in: it
 * registers the engine types first, stops if Core is already known, and then adds the GameUtils
 * table, Core, GameObjectExtend and the two components. Some functions are bound directly; others
 * go through small lambdas that convert handles, dates, colours or argument lists on the way. The
 * state shared between calls is the global registry, where the presence of Core marks the whole
 * set as done.
 */
#include "shell/ui/bind/bind_presentation.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/bind/color_value.h"
#include "engine/lua/function.h"
#include "engine/lua/object.h"
#include "engine/ui/bind/bind_ui.h"
#include "engine/ui/image.h"
#include "shell/net/game_utils.h"
#include "shell/ui/bind/game_utils_table.h"
#include "shell/ui/core_utils.h"
#include "shell/ui/game_object_extend.h"
#include "shell/ui/game_utils_anim.h"
#include "shell/ui/game_utils_color.h"
#include "shell/ui/game_utils_format.h"
#include "shell/ui/game_utils_random.h"
#include "shell/ui/game_utils_tween.h"
#include "shell/ui/game_utils_ui.h"
#include "shell/ui/sprite_download.h"
#include "shell/ui/tweening_exten.h"
#include "shell/ui/wait_extend.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using engine::reflect::Any;
using engine::reflect::Defaults;

// Sequence handles are plain integers to scripts; 0 names no sequence.
std::int64_t HandleNumber(engine::CoHandle h) {
    // The number is the id itself, so id 7 reaches a script as 7 and HandleOf(7) names the same
    // sequence again.
    return static_cast<std::int64_t>(h.id);
}
// Anything below 1 becomes 0, so a script passing 0 or -1 names no sequence; a plain cast would
// turn -1 into the largest 64-bit id.
engine::CoHandle HandleOf(std::int64_t n) {
    return engine::CoHandle{n > 0 ? static_cast<std::uint64_t>(n) : 0};
}

// Common end of both StringFormat overloads: the one with a list passes it straight in, the one
// with separate arguments passes them as VarArgs. Each argument is converted in its place, so
// order and count are kept and "{1}-{0}" with "a" and "b" gives "b-a".
std::string Format(const std::string& format, const std::vector<Any>& objs) {
    std::vector<engine::reflect::Value> values;
    values.reserve(objs.size());
    for (const auto& o : objs) values.push_back(engine::reflect::ValueOf<Any>::To(o));
    return GameUtils::StringFormat(format, values);
}

// A date as scripts write one, the fields of os.date("*t") (year, month, day, hour, min, sec), plus
// `ticks`, 100-nanosecond units within the second; missing fields count as 0 (day and month as 1).
LocalDateTime DateOf(const std::map<std::string, Any>& t) {
    // Reads one field in three ways: an absent or nil entry gives the fallback, a value held as a
    // 64-bit integer is returned, and any other kind throws with the field's name in the message.
    // A wrong type is thus reported and not quietly taken as the default.
    auto field = [&](const char* name, std::int64_t fallback) -> std::int64_t {
        auto it = t.find(name);
        if (it == t.end() || it->second.IsNil()) return fallback;
        const auto* i = std::get_if<std::int64_t>(&it->second.variant());
        if (!i)
            throw std::invalid_argument(std::string("GetUnixTimeStamp: the date's ") + name +
                                        " is no whole number");
        return *i;
    };
    LocalDateTime dt;
    // An empty table means 1970-01-01 00:00:00, and {year = 2024, month = 3} means 2024-03-01
    // 00:00:00. Ranges are not checked at this point: month = 13 is handed on as 13.
    dt.year = static_cast<int>(field("year", 1970));
    dt.month = static_cast<int>(field("month", 1));
    dt.day = static_cast<int>(field("day", 1));
    dt.hour = static_cast<int>(field("hour", 0));
    dt.minute = static_cast<int>(field("min", 0));
    dt.second = static_cast<int>(field("sec", 0));
    // Half a second is ticks = 5000000; this field stays 64-bit, while the others are narrowed to
    // int.
    dt.ticks = field("ticks", 0);
    return dt;
}

// GameUtils and GameObjectExtend carry the same three delayed-callback operations.
template <class T>
void AddDelayedCallbacks(engine::lua::ClassBuilder<T> table) {
    // The same operations are added to whichever table is passed, all going through
    // GameObjectExtend. A handle from GameUtils.WaitForSeconds can therefore be given to
    // GameObjectExtend.StopCoroutine, as long as the object is the same.
    table
        .Static("WaitForSeconds",
                [](GameObject* go, float seconds, std::function<void()> action) {
                    return HandleNumber(GameObjectExtend::WaitForSeconds(go, seconds, std::move(action)));
                })
        .Params({"go", "seconds", "action"})
        .Doc(
            "Calls action after seconds of game time, unless the object goes first; returns the sequence's "
            "handle.")
        .Static("StopCoroutine",
                [](GameObject* go, std::int64_t ie) { GameObjectExtend::StopCoroutine(go, HandleOf(ie)); })
        .Params({"go", "ie"})
        .Doc("Stops the delayed callback of that handle.")
        .Static("StopAllCoroutines", &GameObjectExtend::StopAllCoroutines)
        .Params({"go"})
        .Doc("Stops every delayed callback of the object.");
}

void RegisterGameUtils() {
    // Each Params and Doc belongs to the Static just above it, so they must move together.
    // Defaults fills the last parameter when a script leaves it out: an empty callback for the
    // tweens, false for DOKill. StringFormat and GetUnixTimeStamp are each registered twice under
    // one name, and the arguments given select the overload, such as no argument for the present
    // time and a table for a chosen date.
    GameUtilsClass()
        .Static("DOFadeImage", &GameUtils::DOFadeImage, Defaults(ACTION()))
        .Params({"target", "endValue", "duration", "callback"})
        .Doc("Fades the alpha of the image's colour to endValue over duration seconds, then calls callback.")
        .Static("DOFadeMaterial", &GameUtils::DOFadeMaterial, Defaults(ACTION()))
        .Params({"target", "endValue", "duration", "callback"})
        .Doc("Fades the alpha of the material's main colour to endValue, then calls callback.")
        .Static("DOMove", &GameUtils::DOMove, Defaults(ACTION()))
        .Params({"transform", "endValue", "duration", "callback"})
        .Doc("Moves the node to the world position endValue, then calls callback.")
        .Static("DOLocalMove", &GameUtils::DOLocalMove, Defaults(ACTION()))
        .Params({"transform", "endValue", "duration", "callback"})
        .Doc("Moves the node to the local position endValue, then calls callback.")
        .Static("DORotate", &GameUtils::DORotate, Defaults(ACTION()))
        .Params({"transform", "endValue", "duration", "callback"})
        .Doc(
            "Turns the node, the short way round, to the world rotation of the Euler angles endValue "
            "(degrees).")
        .Static("DORotateQuaternion", &GameUtils::DORotateQuaternion, Defaults(ACTION()))
        .Params({"transform", "endValue", "duration", "callback"})
        .Doc("Turns the node to the world rotation endValue, then calls callback.")
        .Static("DOScale", &GameUtils::DOScale, Defaults(ACTION()))
        .Params({"transform", "endValue", "duration", "callback"})
        .Doc("Scales the node to the local scale endValue, then calls callback.")
        .Static("DOKill", &GameUtils::DOKill, Defaults(false))
        .Params({"transform", "complete"})
        .Doc(
            "Ends the node's tweens; with complete, each first reaches its end value and calls its callback.")
        .Static("PlaySpineAnim", &GameUtils::PlaySpineAnim, Defaults(ACTION()))
        .Params({"gameObject", "name", "loop", "callback"})
        .Doc(
            "Plays a skeleton animation on track 0; callback runs at the end of every loop, or at once "
            "without a skeleton.")
        .Static("PlayAnimator", &GameUtils::PlayAnimator)
        .Params({"go", "name"})
        .Doc("The object's animator jumps to the state name; nothing without an animator.")
        .Static("SetAnimatorTrigger", &GameUtils::SetAnimatorTrigger)
        .Params({"go", "name"})
        .Doc("Sets the trigger name on the object's animator; nothing without an animator.")
        .Static("StringFormat", &Format)
        .Params({"format", "objs"})
        .Doc("Composite formatting: {index[,alignment][:format]} items replaced by the arguments.")
        .Static("StringFormat", [](const std::string& format,
                                   engine::reflect::VarArgs<Any> objs) { return Format(format, objs); })
        .Params({"format", "objs"})
        .Doc("The same with the arguments given one by one.")
        .Static("RandomDir", &GameUtils::RandomDir)
        .Doc("A random direction of length 1.")
        .Static("TryParseHtmlString",
                [](const std::string& htmlString) {
                    return engine::lua::ColorValue{GameUtils::TryParseHtmlString(htmlString)};
                })
        .Params({"htmlString"})
        .Doc(
            "The colour of \"#RGB\", \"#RGBA\", \"#RRGGBB\", \"#RRGGBBAA\" or a colour name; (0, 0, 0, 0) "
            "for anything else.")
        .Static("Show3DImage", &GameUtils::Show3DImage)
        .Params({"gameObject", "path", "isShadow"})
        .Doc("Shows the model at path in the object's model preview, as a silhouette when isShadow.")
        .Static("DownloadSprite",
                [](const std::string& url, engine::Image* image) { GameUtils::DownloadSprite(url, image); })
        .Params({"url", "image"})
        .Doc(
            "Fetches the picture at url and shows it in image once it arrives; failures leave the image "
            "as it is.")
        .Static("GenSign", [](const std::string& param1,
                              const std::string& param2) { return GameUtils::GenSign(param1, param2); })
        .Params({"param1", "param2"})
        .Doc(
            "The request sign of \"user-timestamp-param1-param2\", for the header \"sign\" of a signed call.")
        .Static("GetUnixTimeStamp",
                [] { return GameUtils::GetUnixTimeStamp(std::chrono::system_clock::now()); })
        .Doc("Milliseconds since 1970-01-01 00:00 UTC, now.")
        .Static("GetUnixTimeStamp",
                [](const std::map<std::string, Any>& dt) { return GameUtils::GetUnixTimeStamp(DateOf(dt)); })
        .Params({"dt"})
        .Doc(
            "The same for a local date and time: a table as os.date(\"*t\") gives (year, month, day, hour, "
            "min, sec), with ticks of 100 ns.");
}

void RegisterCore() {
    // IsNull takes Any so that nil, plain values and destroyed objects can all be tested. An
    // object that is gone still counts as an object value, but its pointer reads null, which is
    // why both tests are needed; a number or a string gives false, even 0.
    engine::lua::Class<Core>("Core")
        .Doc("Engine-object helpers: the null test, deferred destruction, reachability and memory clean-up.")
        .Static("IsNull", [](const Any& obj) { return obj.IsNil() || (obj.IsObject() && !obj.object()); })
        .Params({"obj"})
        .Doc("True for nil and for an object that has been destroyed.")
        .Static(
            "Destroy", [](const Any& obj, float delay) { Core::Destroy(obj.object(), delay); },
            Defaults(0.0f))
        .Params({"obj", "delay"})
        .Doc("Destroys a live object after delay seconds of game time (0: at the end of the frame).")
        .Static("GetNetworkReachability", &Core::GetNetworkReachability)
        .Doc(
            "0 not reachable, 1 through a local network (Wi-Fi, cable), 2 through the carrier's data "
            "network.")
        .Static("GC", &Core::GC)
        .Doc("Script tick, unloading of unused assets, then a full collection of the scripts' garbage.");
}

// The cast to GetByName picks one overload of GetOrAddCompont, since its address alone would not
// say which is meant. Scripts may give object and class name in either order: both entries end in
// the same call.
void RegisterGameObjectExtend() {
    using GetByName = engine::Component* (*)(GameObject*, const std::string&);
    auto table = engine::lua::Class<GameObjectExtend>("GameObjectExtend");
    table.Doc("Helpers on scene objects: get-or-add of a component, and delayed callbacks.")
        .Static("GetOrAddCompont", static_cast<GetByName>(&GameObjectExtend::GetOrAddCompont))
        .Params({"go", "type"})
        .Doc("The object's component of the class named type; one is added when it has none.")
        .Static("GetOrAddCompont", [](const std::string& type,
                                      GameObject* go) { return GameObjectExtend::GetOrAddCompont(go, type); })
        .Params({"type", "go"})
        .Doc("The same with the class name first.");
    // The builder was kept in a variable so that the three callbacks join this table without
    // naming the class a second time.
    AddDelayedCallbacks(table);
}

void RegisterComponents() {
    engine::lua::Class<WaitExtend, engine::Behaviour>("WaitExtend")
        .Doc("Runs the delayed callbacks of its object and stops them when the object is destroyed.")
        .Method("WaitForSeconds",
                [](WaitExtend& w, float seconds, std::function<void()> action) {
                    return HandleNumber(w.WaitForSeconds(seconds, std::move(action)));
                })
        .Params({"seconds", "action"})
        .Doc("Calls action after seconds of game time; returns the sequence's handle.");

    // No methods are added, so scripts see the class with only what engine::Behaviour gives it;
    // its work happens at destruction.
    engine::lua::Class<TweeningExten, engine::Behaviour>("TweeningExten")
        .Doc("Completes the tweens of its object's node when the object is destroyed.");
}

}  // namespace

void RegisterShellPresentation() {
    // The engine types come first because the functions below take and return them, GameObject and
    // Image among them. These two calls stand before the test for Core, so they run on every call.
    engine::lua::RegisterEngineCore();
    engine::lua::RegisterEngineUi();  // the image that fades and shows web pictures
    auto& registry = engine::reflect::Registry::Global();
    // Core stands for the whole set, as all of it is registered together. RegisterCore must stay
    // part of this sequence, or later calls would register everything again.
    if (registry.Has<Core>()) return;
    engine::lua::NameColorValue();

    RegisterGameUtils();
    AddDelayedCallbacks(GameUtilsClass());
    RegisterCore();
    RegisterGameObjectExtend();
    RegisterComponents();
}
