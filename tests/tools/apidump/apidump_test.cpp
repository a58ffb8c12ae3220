// The script API as text: the format on a small registry, and vok-api on what the app registers.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/component.h"
#include "engine/reflect/registry.h"
#include "tools/apidump/api_dump.h"
#include "tools/apidump/api_luals.h"
#include "tools/apidump/api_markdown.h"

namespace {

using engine::reflect::Defaults;
using engine::reflect::Self;
using engine::reflect::VarArgs;

// The gap between the values shows that the outputs write the enumerator's own number and not its
// position.
enum class Weather { Sun = 0, Rain = 3 };

// Declared ahead because Studio's functions return a Radio pointer before the class is defined.
struct Radio;
// The bodies do nothing, since only the signatures matter here. Find and FindNear are registered
// under one name to make an overloaded function.
struct Studio {
    static void OnAir(std::function<void(const std::string&)>) {}
    static Radio* Find(std::string) { return nullptr; }
    static Radio* FindNear(float, float) { return nullptr; }
};

// The signatures cover the cases the outputs treat differently: an enum parameter, a variable tail
// of arguments, and a getter without a setter, which comes out as a read-only property.
struct Radio : engine::Component {
    static inline Radio* Instance = nullptr;
    float volume = 1;
    int Tune(float, bool) { return 0; }
    void Forecast(Weather) {}
    void Say(std::string, VarArgs<std::string>) {}
    float Level() const { return volume; }
};

// A small registry with one of each kind of thing a reference shows.
void Describe(engine::reflect::Registry& r) {
    r.Class<engine::Component>("engine.Component");
    r.Enum<Weather>("game.Weather", {{"Sun", Weather::Sun}, {"Rain", Weather::Rain}});
    // Doc and Params apply to what was registered just before them: the first Doc describes the
    // class, the later one Tune. Defaults fill parameters from the end, so Defaults(true) on Tune
    // belongs to stereo and not to frequency. Say and Forecast give no parameter names and get
    // arg1, arg2 instead.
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
    // A value type is described by signatures alone, with Self standing for the type being
    // described. The optional "0" is text that becomes the default of x, giving "x: number = 0".
    r.ValueType("engine.Point")
        .Constructor<Self(float)>()
        .Params({"x"})
        .Optional({"0"})
        .Field<float>("x")
        .Constant("origin")
        .Operator<Self(Self, Self)>("+")
        .Operator<Self(Self)>("unary -")
        .Operator<std::string(Self)>("tostring");
    // Gives this function type a name, so OnAir's parameter prints as ACTION_STRING; the Lua
    // definitions also write an alias that spells out its signature.
    r.NameType<std::function<void(const std::string&)>>("ACTION_STRING");
    r.Class<Studio>("game.Studio")
        .Static("OnAir", &Studio::OnAir)
        .Params({"listener"})
        .Static("Find", &Studio::Find)
        .Params({"name"})
        .Static("Find", &Studio::FindNear)
        .Params({"x", "y"});
}

TEST(ApiDump, ClassesEnumsAndValueTypesInTheDocumentedFormat) {
    // A registry of the test's own keeps the app's registrations out of the expected text.
    engine::reflect::Registry r;
    Describe(r);
    std::ostringstream out;
    apidump::Dump(r, out);
    // The whole text is compared, so order and blank lines count too: classes come first, then
    // enums, then value types, with a blank line after each block. Types inside signatures are
    // written by their short names, as in "arg1: Weather", while headings carry the full path.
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

class game.Studio
  static method Studio.OnAir(listener: ACTION_STRING)
  static method Studio.Find(name: string) -> Radio
  static method Studio.Find(x: number, y: number) -> Radio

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

TEST(ApiDump, LuaDefinitionsAnnotateEveryKindOfMember) {
    engine::reflect::Registry r;
    Describe(r);
    std::ostringstream out;
    apidump::WriteLuaDefinitions(r, out);
    const std::string text = out.str();
    // The lines before the first table are left out of the comparison. Were "engine = {}" missing,
    // substr would throw and the test would fail here.
    const std::string body = text.substr(text.find("engine = {}"));
    // Here types carry their full paths. Instance methods are declared with a colon and static
    // ones with a dot, a returned object pointer is marked "?" because it may be nil, and the
    // second Find becomes an overload line above the first one's function. A default makes the
    // parameter optional and is named in its description.
    EXPECT_EQ(body, R"(engine = {}

---@class engine.Component
engine.Component = {}

game = {}

---Plays the news.
---@class game.Radio : engine.Component
---@field volume number
---@field level number (read-only)
---@field Instance game.Radio
game.Radio = {}

---Tunes in; returns the channel.
---@param frequency number
---@param stereo? boolean Default true.
---@return integer
function game.Radio:Tune(frequency, stereo) end

---@param arg1 string
---@param ... string
function game.Radio:Say(arg1, ...) end

---@param arg1? game.Weather Default Weather.Rain.
function game.Radio:Forecast(arg1) end

---@class game.Studio
game.Studio = {}

---@param listener ACTION_STRING
function game.Studio.OnAir(listener) end

---@param name string
---@return game.Radio?
---@overload fun(x: number, y: number): game.Radio?
function game.Studio.Find(name) end

---@class engine.Point
---@field x number
---@field origin engine.Point
---@operator add(engine.Point): engine.Point
---@operator unm: engine.Point
---@overload fun(x?: number): engine.Point
engine.Point = {}

---@enum game.Weather
game.Weather = {
    Sun = 0,
    Rain = 3,
}

---@alias ACTION_STRING fun(arg1: string)

)");
    // A search backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the marker.
    EXPECT_EQ(text.rfind("---@meta\n", 0), 0u);
}

TEST(ApiDump, MarkdownHasASectionAndATableRowPerMember) {
    engine::reflect::Registry r;
    Describe(r);
    std::ostringstream out;
    apidump::WriteMarkdown(r, out);
    const std::string text = out.str();
    // Looks for chosen pieces and not the whole page, so wording elsewhere can change freely.
    // Instance members are written on a lower-case name, as in radio:Tune, and static ones on the
    // class, as in Radio.Instance. A link target is the heading in lower case without its dot:
    // game.Weather gives #gameweather.
    for (const char* line : {
             "- Enumerations: [game.Weather](#gameweather)\n",
             "### game.Radio\n\nClass, derived from [engine.Component](#enginecomponent) (whose members it "
             "has too).\n\n"
             "Plays the news.\n\n| Member | Kind | Description |\n",
             "| `radio:Tune(frequency: number, stereo: boolean = true) -> integer` | method | Tunes in; "
             "returns the "
             "channel. |\n",
             "| `radio.level: number` | property, read-only |  |\n",
             "| `Radio.Instance: Radio` | static field |  |\n",
             "| `Studio.Find(x: number, y: number) -> Radio` | static method |  |\n",
             "| `Weather.Rain` | 3 |\n",
             "| `engine.Point(x: number = 0) -> Point` | constructor |  |\n",
             "| `Point.origin: Point` | constant |  |\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Runs the built tool and returns what it printed on standard output, or empty text when it can't
// be started. The build supplies the program's path through VOK_API_EXE.
std::string RunApiDump() {
    // pclose is the deleter, so the pipe is closed and the process waited for on both ways out.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(VOK_API_EXE, "r"), pclose);
    if (!pipe) return {};
    std::string out;
    // fread returns 0 at the end of the output, which ends the loop; a shorter last block is
    // appended by its true length n.
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
    return out;
}

TEST(ApiDump, ToolPrintsWhatTheAppRegisters) {
    const std::string out = RunApiDump();
    // The tool runs as a process of its own on the app's real registry, so only selected lines are
    // asked for, and adding a class doesn't break the test. The line ends are part of what is
    // searched for, so extra text after a signature is noticed.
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
    // Cuts out the one line from its indent up to the line break, so the two searches below can't
    // match another method's parameters.
    const std::string playEffect = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(playEffect.find(": string, "), std::string::npos) << playEffect;
    EXPECT_NE(playEffect.find(": boolean = false) -> integer"), std::string::npos) << playEffect;
}

}  // namespace
