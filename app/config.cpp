#include "app/config.h"

#include <sstream>
#include <stdexcept>

#include <toml++/toml.h>

namespace {

void Flatten(const toml::table& t, const std::string& prefix, std::map<std::string, std::string>& out) {
    for (auto&& [k, v] : t) {
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        if (const toml::table* sub = v.as_table()) {
            Flatten(*sub, key, out);
        } else if (auto s = v.value<std::string>(); s && v.is_string()) {
            out[key] = *s;
        } else if (v.is_boolean()) {
            out[key] = *v.value<bool>() ? "true" : "false";
        } else if (v.is_integer()) {
            out[key] = std::to_string(*v.value<std::int64_t>());
        } else if (v.is_floating_point()) {
            std::ostringstream os;
            os << *v.value<double>();
            out[key] = os.str();
        }
    }
}

}  // namespace

AppConfig AppConfig::Load(const std::filesystem::path& file) {
    AppConfig c;
    c.file_ = file;
    try {
        toml::table t = toml::parse_file(file.string());
        Flatten(t, "", c.values_);
    } catch (const toml::parse_error& e) {
        std::ostringstream os;
        os << file.string() << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
           << e.description();
        throw std::runtime_error(os.str());
    }
    return c;
}

std::optional<std::string> AppConfig::String(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string AppConfig::String(const std::string& key, const std::string& fallback) const {
    return String(key).value_or(fallback);
}

double AppConfig::Number(const std::string& key, double fallback) const {
    auto s = String(key);
    if (!s) return fallback;
    try {
        return std::stod(*s);
    } catch (...) {
        throw std::runtime_error(file_.string() + ": setting " + key + " is not a number: " + *s);
    }
}

bool AppConfig::Bool(const std::string& key, bool fallback) const {
    auto s = String(key);
    if (!s) return fallback;
    if (*s == "true") return true;
    if (*s == "false") return false;
    throw std::runtime_error(file_.string() + ": setting " + key + " is not true or false: " + *s);
}
