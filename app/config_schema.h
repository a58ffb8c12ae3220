// What each key of the configuration file must hold: the one list of the keys the app reads, with
// the kind and range of each value, so that a mistyped key or an unusable value is refused with a
// message instead of meaning something else (a timeout of inf meaning "no limit", say).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace config_schema {

// The longest timeout the HTTP library takes, in seconds (its limit is INT_MAX milliseconds).
inline constexpr double kMaxTimeoutSeconds = 2147483;

// What is wrong with `value` for `key` (the dotted name), in words that say what is expected; nullopt
// when it is fine. A key the app does not read is wrong too.
std::optional<std::string> Check(std::string_view key, const toml::node& value);

// Every key the app reads, in the order of the documentation.
std::vector<std::string> Keys();

}  // namespace config_schema
