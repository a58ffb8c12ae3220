// The text form of a type registry, as vok-api prints it: every class with its members and their
// signatures, every enumeration and every value type. docs/api-dump.md describes the format.
#pragma once

#include <ostream>

namespace engine::reflect {
class Registry;
}

namespace apidump {

void Dump(const engine::reflect::Registry& registry, std::ostream& out);

}  // namespace apidump
