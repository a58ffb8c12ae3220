// The app's configuration: one TOML file, flattened to dotted keys ("net.test_base_url") so that each
// module reads the settings it owns without knowing the file's layout.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class AppConfig {
public:
    // Throws std::runtime_error naming the file, line and column when the file is not valid TOML.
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
