// The script API as text: the format on a small registry, and vok-api on what the app registers.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/component.h"
#include "engine/reflect/registry.h"
#include "tools/apidump/api_dump.h"

namespace {

using engine::reflect::Defaults;
using engine::reflect::Self;
using engine::reflect::VarArgs;

enum class Weather { Sun = 0, Rain = 3 };

struct Radio : engine::Component {
    static inline Radio* Instance = nullptr;
    float volume = 1;
    int Tune(float, bool) { return 0; }
    void Forecast(Weather) {}
    void Say(std::string, VarArgs<std::string>) {}
    float Level() const { return volume; }
};

TEST(ApiDump, ClassesEnumsAndValueTypesInTheDocumentedFormat) {
    engine::reflect::Registry r;
    r.Class<engine::Component>("engine.Component");
    r.Enum<Weather>("game.Weather", {{"Sun", Weather::Sun}, {"Rain", Weather::Rain}});
    r.Class<Radio, engine::Component>("game.Radio")
        .Doc("Plays the news.")
        .Method("Tune", &Radio::Tune, Defaults(true))
        .Params({"frequency", "stereo"})
        .Doc("Tunes in; returns the channel.")
        .Method("Say", &Radio::Say)
        .Method("Forecast", &Radio::Forecast, Defaults(Weather::Rain))
        .Field("volume", &Radio::volume)
        .Property("level", &Radio::Level)
        .Static("Instance", &Radio::Instance);
    r.ValueType("engine.Point")
        .Constructor<Self(float)>()
        .Params({"x"})
        .Optional({"0"})
        .Field<float>("x")
        .Constant("origin")
        .Operator<Self(Self, Self)>("+")
        .Operator<Self(Self)>("unary -")
        .Operator<std::string(Self)>("tostring");
    std::ostringstream out;
    apidump::Dump(r, out);
    EXPECT_EQ(out.str(), R"(class engine.Component

class game.Radio : engine.Component
  -- Plays the news.
  method Radio.Tune(frequency: number, stereo: boolean = true) -> integer
    -- Tunes in; returns the channel.
  method Radio.Say(arg1: string, ...arg2: string)
  method Radio.Forecast(arg1: Weather = Weather.Rain)
  field Radio.volume: number [get/set]
  property Radio.level: number [get]
  static field Radio.Instance: Radio [get/set]

enum game.Weather
  Weather.Sun = 0
  Weather.Rain = 3

value engine.Point
  constructor Point(x: number = 0) -> Point
  field Point.x: number [get/set]
  constant Point.origin: Point [get]
  operator Point + Point -> Point
  operator -Point -> Point
  operator tostring(Point) -> string

)");
}

std::string RunApiDump() {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(VOK_API_EXE, "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
    return out;
}

TEST(ApiDump, ToolPrintsWhatTheAppRegisters) {
    const std::string out = RunApiDump();
    for (const char* line : {
             "class engine.GameObject : engine.Object\n",
             "  constructor GameObject(name: string = \"GameObject\") -> GameObject\n",
             "  method Transform.SetParent(parent: Transform, worldPositionStays: boolean = true)\n",
             "  static field AudioPlayer.Instance: AudioPlayer [get/set]\n",
             "  property AudioPlayer.BgmVolume: number [get/set]\n",
             "  field Launcher._LuaFuncDevicesEvent: ACTION_STRING [get/set]\n",
             "  property Renderer.materials: array of Material [get/set]\n",
             "  static method Vector3.Dot(a: Vector3, b: Vector3) -> number\n",
             "  constant Color.white: Color [get]\n",
             "  operator Quaternion * Vector3 -> Vector3\n",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // The shell's registrations name no parameters yet; the form is the same.
    EXPECT_NE(out.find("  method AudioPlayer.PlayEffect("), std::string::npos);
    const std::size_t at = out.find("  method AudioPlayer.PlayEffect(");
    const std::string playEffect = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(playEffect.find(": string, "), std::string::npos) << playEffect;
    EXPECT_NE(playEffect.find(": boolean = false) -> integer"), std::string::npos) << playEffect;
}

}  // namespace
