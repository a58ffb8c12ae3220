/*
 * Fills the Lua binding and the reflection registry with the small host classes that the script
 * tests call. RegisterTestTypes does the work in one pass, chaining constructors, methods,
 * properties, fields and statics onto each class, and returns early once Counter is known.
 * RegisterDials serves it by stamping out a family of near-identical statics from a template.
 */
#include "test_types.h"

#include <cstdint>
#include <string>
#include <utility>

#include "engine/lua/bind.h"

namespace vok_test {

namespace {
int Triple(int x) {
    return 3 * x;
}

// N is part of the type, so each instantiation is a separate function with the same signature:
// Dial<3>(2) gives 5.
template <int N>
int Dial(int offset) {
    return N + offset;
}
template <int... N>
void RegisterDials(std::integer_sequence<int, N...>) {
    // The comma fold registers the statics from left to right on one class object.
    auto dials = engine::lua::Class<Dials, engine::Object>("Dials");
    (dials.Static("D" + std::to_string(N), &Dial<N>), ...);
}
}  // namespace

void RegisterTestTypes() {
    using namespace engine;
    // The registry is global, so a second call in the same process must not register the names
    // again.
    if (reflect::Registry::Global().Has<Counter>()) return;
    lua::Class<Counter, Object>("Counter")
        .Constructor<>()
        .Constructor([](int v) {
            // Counter has no constructor from an int, so this overload is a factory that hands
            // over a finished object.
            auto c = std::make_unique<Counter>();
            c->value = v;
            return c;
        })
        .Method("Add", &Counter::Add, reflect::Defaults(10))
        .Method("Mix", [](Counter&, const std::string& s) { return s + "!"; })
        .Method("Mix", [](Counter&, int a, int b) { return a * b; })
        .Method("Fail", &Counter::Fail)
        .Method("Offset", &Counter::Offset)
        .Method("Store", [](Counter& c, std::function<void(int)> cb) { c.stored = std::move(cb); })
        .Method("Fire",
                [](Counter& c, int n) {
                    // Calling an empty std::function throws, so Fire before Store does nothing.
                    if (c.stored) c.stored(n);
                })
        .Method("Stored", [](Counter& c) { return c.stored; })
        .Method("Join",
                [](Counter&, const std::string& sep, reflect::VarArgs<std::string> parts) {
                    std::string out;
                    // The separator goes before every part but the first: "-" with a and b gives
                    // "a-b", and no parts give an empty string.
                    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
                    return out;
                })
        .Property("Value", &Counter::Value, &Counter::SetValue)
        .Field("scale", &Counter::scale)
        .Field("tint", &Counter::tint, reflect::Hint::Color)
        .Static("motto", &Counter::motto)
        .Static("Twice", [](int x) { return 2 * x; })
        .Static("Triple", &Triple)
        .Static("Explode", [](const std::string& why) -> int { throw std::runtime_error(why); })
        .Static("Count", [](reflect::VarArgs<int> xs) { return static_cast<int>(xs.size()); })
        .Static("Same", [](Counter* c) { return c; });
    RegisterDials(std::make_integer_sequence<int, 12>{});
    lua::Class<Picky, Object>("Picky").Constructor<int>();
    lua::Class<Wide, Object>("Wide").Constructor<>().Method(
        "Aligned", [](Wide& w) { return reinterpret_cast<std::uintptr_t>(&w) % alignof(Wide) == 0; });
    lua::Enum<Mode>("Mode", {{"Idle", Mode::Idle}, {"Run", Mode::Run}});

    reflect::Registry::Global()
        .Class<Plain, Object>("Plain")
        .Field("hp", &Plain::hp)
        .Field("title", &Plain::title);
}

}  // namespace vok_test
