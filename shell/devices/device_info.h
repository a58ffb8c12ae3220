// The host's device listing turned into the device information, and the rule that keeps the access
// key out of every log line the bridge writes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/devices/string_dictionary.h"

// A listing that is not a JSON object, or that has a null member.
class DeviceInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace device_info {

// What a nested object or array is stored as: the host is expected to send a flat object.
inline const std::string kNestedPlaceholder = "[nested]";

// The members of a flat JSON object in the order of the text, each value as text: a string its
// content, an integer its decimal digits, a fractional number its shortest round-trip form, a boolean
// "True" or "False", a nested value kNestedPlaceholder. A repeated name appears each time. Throws
// DeviceInfoError for anything but an object and for a null member.
std::vector<std::pair<std::string, std::string>> Members(std::string_view json);
// The members as a new dictionary; a repeated name keeps its first place and its last value.
std::shared_ptr<StringDictionary> ToDictionary(
    const std::vector<std::pair<std::string, std::string>>& members);

// "true"/"false" in any letter case, blanks around allowed.
std::optional<bool> ParseBool(std::string_view text);
// An optionally signed decimal 32-bit integer, blanks around allowed.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// `text` with the value of every "accessKey" member left out ("accessKey":""), found by scanning, so
// that a text that is not valid JSON is covered too; a name written with escapes counts as well. When `knownKey` is long enough not to be ordinary
// text (8 characters or more), any other occurrence of it is left out as well.
std::string LeaveOutAccessKey(std::string_view text, std::string_view knownKey = {});

}  // namespace device_info
