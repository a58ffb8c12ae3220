// A string-to-string dictionary that keeps insertion order, the form of the device information: its
// entries go out as HTTP headers in the order the host listed them. Lookups go through an index, so
// that a listing of many members costs time in proportion to its size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class StringDictionary {
public:
    using Entry = std::pair<std::string, std::string>;

    // Adds the entry unless the key is present; returns whether it was added.
    bool TryAdd(std::string key, std::string value) {
        if (Find(key)) return false;
        Append(std::move(key), std::move(value));
        return true;
    }
    // Sets the value, adding the key at the end when absent.
    void Set(std::string key, std::string value) {
        if (std::string* v = FindMutable(key))
            *v = std::move(value);
        else
            Append(std::move(key), std::move(value));
    }
    const std::string* Find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
    std::string GetOr(std::string_view key, std::string_view fallback) const {
        const std::string* v = Find(key);
        return v ? *v : std::string(fallback);
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::string* FindMutable(std::string_view key) {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    void Append(std::string key, std::string value) {
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
    }
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;  // key -> position in entries_
};
