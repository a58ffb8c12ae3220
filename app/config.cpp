/*
 * Turns a TOML file into a flat map of dotted keys to text, which the typed getters convert back
 * on each read. Load parses the file, then Flatten walks the tables, checks each leaf against the
 * schema and gathers the problems, so that one ConfigError can report them together. A getter
 * falls back only when its key is absent.
 */
#include "app/config.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <toml++/toml.h>

#include "app/config_schema.h"

namespace {

std::string Where(const std::filesystem::path& file, const toml::source_region& at) {
    std::string where = file.string();
    if (at.begin.line > 0) where += ":" + std::to_string(at.begin.line);
    return where;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// A problem and the line it is on: the table keeps its keys sorted, the report follows the file.
using Problems = std::vector<std::pair<std::uint32_t, std::string>>;

void Flatten(const toml::table& t, const std::string& prefix, const std::filesystem::path& file,
             std::map<std::string, std::string>& out, Problems& problems) {
    for (auto&& [k, v] : t) {
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        if (const toml::table* sub = v.as_table()) {
            Flatten(*sub, key, file, out, problems);
            continue;
        }
        // A rejected value is noted and skipped, so the walk goes on to find the remaining
        // problems.
        if (auto problem = config_schema::Check(key, v)) {
            problems.emplace_back(v.source().begin.line,
                                  Where(file, v.source()) + ": " + key + " " + *problem);
            continue;
        }
        if (auto s = v.value<std::string>(); s && v.is_string()) {
            out[key] = *s;
        } else if (v.is_boolean()) {
            out[key] = *v.value<bool>() ? "true" : "false";
        } else if (v.is_integer()) {
            out[key] = std::to_string(*v.value<std::int64_t>());
        } else if (v.is_floating_point()) {
            // The shortest form that reads back as the same double takes at most 24 characters, so
            // 32 are enough. No terminating zero is written, hence the end pointer.
            char text[32];
            auto end = std::to_chars(text, text + sizeof text, *v.value<double>()).ptr;  // round-trips
            out[key] = std::string(text, end);
        }
    }
}

}  // namespace

// The base class is initialised first, so Joined reads the list before the move empties it.
ConfigError::ConfigError(std::vector<std::string> problems)
    : std::runtime_error(Joined(problems)), problems_(std::move(problems)) {}

AppConfig AppConfig::Load(const std::filesystem::path& file) {
    AppConfig c;
    c.file_ = file;
    std::error_code ec;
    // Given an error code, status does not throw; the checks below turn its result into a
    // ConfigError.
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::is_directory(status))
        throw ConfigError({file.string() + ": is a folder; expected a TOML configuration file"});
    if (!std::filesystem::exists(status))
        throw ConfigError({file.string() + ": no such file; expected a TOML configuration file"});
    toml::table t;
    // Parsing stops at the first syntax error, so this path reports a single problem.
    try {
        t = toml::parse_file(file.string());
    } catch (const toml::parse_error& e) {
        std::ostringstream os;
        os << file.string() << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
           << e.description();
        throw ConfigError({os.str()});
    }
    Problems problems;
    Flatten(t, "", file, c.values_, problems);
    if (!problems.empty()) {
        // Stable, so problems on the same line, as in an inline table, stay in the order Flatten
        // found them.
        std::stable_sort(problems.begin(), problems.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> texts;
        for (auto& [line, text] : problems) texts.push_back(std::move(text));
        throw ConfigError(std::move(texts));
    }
    return c;
}

std::optional<std::string> AppConfig::String(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// A key set to an empty string counts as present and returns that empty string, not the fallback.
std::string AppConfig::String(const std::string& key, const std::string& fallback) const {
    return String(key).value_or(fallback);
}

double AppConfig::Number(const std::string& key, double fallback) const {
    auto s = String(key);
    if (!s) return fallback;
    try {
        return std::stod(*s);
    } catch (...) {
        // Text without a leading number and a value outside double's range both end here, so a bad
        // setting is not hidden behind the fallback.
        throw std::runtime_error(file_.string() + ": setting " + key + " is not a number: " + *s);
    }
}

bool AppConfig::Bool(const std::string& key, bool fallback) const {
    auto s = String(key);
    if (!s) return fallback;
    // Flatten stores TOML booleans as exactly these two words; other text, such as "True" or "1",
    // throws.
    if (*s == "true") return true;
    if (*s == "false") return false;
    throw std::runtime_error(file_.string() + ": setting " + key + " is not true or false: " + *s);
}
