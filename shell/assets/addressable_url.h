// AddressableURL: the content server's address for the current environment and application version. The
// catalog's remote load path names its URL property by full name, "RemoteContent.AddressableURL.URL", so the
// namespace, class and property names are part of the interface.
#pragma once

#include <string>

namespace RemoteContent {

class AddressableURL {
public:
    AddressableURL() = default;

    // The content server's base address, a plain HTTP address ending with "/". Set from the configuration
    // before content is loaded; setting it also resets `url` to the base followed by "adLog/".
    static void SetBaseAddress(std::string base);
    static const std::string& BaseAddress() { return base_; }

    // Every read composes the address anew (and logs it).
    static std::string URL() { return InitUrl(); }
    // The base address followed by "<env>/<version with "_" for ".">/"; stored in `url` and logged as
    // "env" + env + address.
    static std::string InitUrl();

    static inline const std::string kPropertyName = "RemoteContent.AddressableURL.URL";
    // Makes URL readable by the catalog's load path under kPropertyName.
    static void RegisterProperty();

    static inline std::string base_ = "http://127.0.0.1:8080/content/";
    static inline std::string url = base_ + "adLog/";
};

}  // namespace RemoteContent
