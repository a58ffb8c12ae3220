// Named static string properties, read by full name ("Namespace.Class.Property"). The remote load path of
// the catalog is a template whose {placeholders} name them; each is evaluated every time the path is built,
// so a property that composes its value from live state (environment, version) is always current.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine::catalog {

using StaticStringGetter = std::function<std::string()>;

// Main thread only. Registering a name again replaces the getter.
void RegisterStaticString(std::string fullName, StaticStringGetter getter);
void UnregisterStaticString(std::string_view fullName);
// The property's value now, or nothing when no property has that name.
std::optional<std::string> ReadStaticString(std::string_view fullName);

// Replaces every {Full.Name} in `pattern` by the property's value. Throws std::runtime_error naming the
// placeholder when a property is unknown or a brace is unmatched.
std::string ExpandStaticStrings(std::string_view pattern);

}  // namespace engine::catalog
