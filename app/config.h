// The app's configuration: one TOML file, flattened to dotted keys ("net.test_base_url") so that each
// module reads the settings it owns without knowing the file's layout. Every key is checked against
// the list of settings when the file is read (config_schema.h).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A configuration the app cannot run with: one message per problem, each naming the file, the line
// where it knows it, the key and what is expected.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(std::vector<std::string> problems);
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<std::string> problems_;
};

class AppConfig {
public:
    // Throws ConfigError when the file is missing, is a folder, is not valid TOML, or holds a key the
    // app does not read or a value of the wrong kind or out of its range.
    static AppConfig Load(const std::filesystem::path& file);

    std::optional<std::string> String(const std::string& key) const;
    std::string String(const std::string& key, const std::string& fallback) const;
    double Number(const std::string& key, double fallback) const;
    bool Bool(const std::string& key, bool fallback) const;
    bool Has(const std::string& key) const { return values_.count(key) > 0; }
    void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::map<std::string, std::string> values_;  // every leaf as its text form
};
