// The run's content catalog, opened as the app opens it: the content's types and the content server's
// address property registered, the addresses a recorded or replayed run takes from its tape, and the
// download cache checked for being writable. The app and the tests that boot the demo game both use it,
// so that both load the game's content the same way.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {
namespace catalog {
class AssetCatalog;
}
namespace http {
class HttpClient;
}
}  // namespace engine
class RunSession;

struct ContentSettings {
    std::string base;            // the content server's base address, ending in "/"; empty: none
    std::string remoteLoadPath;  // the catalog's remote folder, e.g. "{RemoteContent.AddressableURL.URL}"
    std::string publicKey;       // Base64 Ed25519 key the catalog must be signed with
    std::filesystem::path builtinDir;  // content shipped with the app, or empty
    std::filesystem::path cacheDir;    // where downloads are kept (a session keeps its own)
};

struct OpenedContent {
    std::unique_ptr<engine::catalog::AssetCatalog> catalog;  // has joined the current engine
    bool cacheUnusable = false;  // remote content and a cache folder that takes no files (logged)
};

// A remote load path is only used with a base address. `session` (may be null) records the addresses,
// or replaces them with the recording's.
OpenedContent OpenContentCatalog(ContentSettings settings, engine::http::HttpClient& http,
                                 RunSession* session);
