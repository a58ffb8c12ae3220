// The script reference as Markdown, the generated part of docs/lua-api.md: a contents list, then one
// section per class, enumeration and value type with a table of its members and, where there is one, an
// example (examples.h).
#pragma once

#include <ostream>

namespace engine::reflect {
class Registry;
}

namespace apidump {

void WriteMarkdown(const engine::reflect::Registry& registry, std::ostream& out);

}  // namespace apidump
