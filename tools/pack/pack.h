// The pack step: reads the content description of the game folder (which files go into which bundle,
// their addresses, types and labels), writes the bundles, the catalog and its signature into an output
// folder, and prints one progress line per bundle.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace pack {

struct Options {
    std::filesystem::path gameDir;  // holds content.json; file paths are relative to it
    std::filesystem::path outDir;   // catalog.json, catalog.sig, catalog.pub and the bundles
    std::filesystem::path keyFile;  // Base64 Ed25519 private seed; made on first use when missing
    std::string contentVersion;     // free text written into the catalog
    std::function<void(const std::string&)> progress;  // one line per bundle and per notable step
};

struct Result {
    int bundles = 0;
    int assets = 0;
    std::string publicKey;  // Base64, the value the client's catalog public key setting takes
};

class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws PackError naming the file and what is wrong (an unknown type, a missing file, a reference to an
// address no asset provides, a duplicate address...). Nothing in outDir is replaced before every bundle
// has been written.
Result Pack(const Options& options);

// The key in `file`, made (readable by its owner only) when the file does not exist.
std::string LoadOrCreateKey(const std::filesystem::path& file, bool* created = nullptr);

}  // namespace pack
