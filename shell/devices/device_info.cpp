#include "shell/devices/device_info.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "engine/json/json.h"

namespace device_info {

namespace {

using engine::json::Type;
using engine::json::Value;

std::string ValueText(const Value& v) {
    switch (v.type()) {
        case Type::Bool:
            return v.AsBool() ? "True" : "False";
        case Type::Int:
            return std::to_string(v.AsInt64());
        case Type::Uint:
            return std::to_string(v.AsUint64());
        case Type::Double:
            return engine::json::NumberText(v.AsDouble());
        case Type::String:
            return v.AsString();
        case Type::Array:
        case Type::Object:
            return kNestedPlaceholder;
        case Type::Null:
            break;
    }
    return "";
}

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Index just past the string token that opens at `i` (a '"'), or the end of an unterminated one.
std::size_t StringEnd(std::string_view s, std::size_t i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return s.size();
}

// Index just past the object or array that opens at `i`.
std::size_t ContainerEnd(std::string_view s, std::size_t i) {
    int depth = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            i = StringEnd(s, i);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return i + 1;
        ++i;
    }
    return s.size();
}

// Whether a string token names the access key: spelled plainly, or with escapes ("access\u004bey") that
// a JSON reader decodes to the same name.
bool IsAccessKeyName(std::string_view token) {
    static constexpr std::string_view kName = "\"accessKey\"";
    if (token == kName) return true;
    if (token.find('\\') == std::string_view::npos) return false;
    try {
        Value name = Value::Parse(token);
        return name.IsString() && name.AsString() == "accessKey";
    } catch (const engine::json::ParseError&) {
        return false;
    }
}

std::size_t SkipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    return i;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> Members(std::string_view json) {
    Value root;
    try {
        root = Value::Parse(json);
    } catch (const engine::json::ParseError& ex) {
        throw DeviceInfoError(std::string("device listing: ") + ex.what());
    }
    if (!root.IsObject()) throw DeviceInfoError("device listing is not a JSON object");
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(root.size());
    for (auto& [name, value] : root.members()) {
        if (value.IsNull()) throw DeviceInfoError("device listing: member \"" + name + "\" is null");
        out.emplace_back(name, ValueText(value));
    }
    return out;
}

std::shared_ptr<StringDictionary> ToDictionary(
    const std::vector<std::pair<std::string, std::string>>& members) {
    auto dict = std::make_shared<StringDictionary>();
    for (auto& [name, text] : members) dict->Set(name, text);
    return dict;
}

std::optional<bool> ParseBool(std::string_view text) {
    std::string lower(Trim(text));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true") return true;
    if (lower == "false") return false;
    return std::nullopt;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-') return std::nullopt;  // "+-1"
    }
    if (t.empty()) return std::nullopt;
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

std::string LeaveOutAccessKey(std::string_view s, std::string_view knownKey) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            out += s[i++];
            continue;
        }
        std::size_t end = StringEnd(s, i);
        std::string_view token = s.substr(i, end - i);
        out += token;
        i = end;
        if (!IsAccessKeyName(token)) continue;
        std::size_t j = SkipBlanks(s, i);
        if (j >= s.size() || s[j] != ':') continue;
        j = SkipBlanks(s, j + 1);
        out += s.substr(i, j - i);  // the colon and blanks as they were
        std::size_t valueEnd = j;
        if (j < s.size() && s[j] == '"') {
            valueEnd = StringEnd(s, j);
        } else if (j < s.size() && (s[j] == '{' || s[j] == '[')) {
            valueEnd = ContainerEnd(s, j);
        } else {
            while (valueEnd < s.size() && !std::strchr(",}] \t\r\n", s[valueEnd])) ++valueEnd;
        }
        out += "\"\"";
        i = valueEnd;
    }
    if (knownKey.size() >= 8) {
        // One pass that drops a copy as soon as its last character arrives. What is left around a removed
        // copy can join into a new one ("abcd" + key + "efgh" for the key "abcdefgh"); that copy ends
        // later in the text, so it is dropped in turn.
        std::string kept;
        kept.reserve(out.size());
        for (char c : out) {
            kept += c;
            if (c == knownKey.back() && kept.size() >= knownKey.size() &&
                std::string_view(kept).substr(kept.size() - knownKey.size()) == knownKey)
                kept.resize(kept.size() - knownKey.size());
        }
        out = std::move(kept);
    }
    return out;
}

}  // namespace device_info
