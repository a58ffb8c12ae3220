// vok-pack: builds the content bundles, the catalog and its signature from the game folder.
#include <iostream>
#include <string>
#include <string_view>

#include "tools/pack/pack.h"

namespace {
// The exit code picks the stream: 0 means help was asked for and prints to standard output,
// anything else to standard error. It is handed back so that callers can print and return in one
// statement.
int Usage(int rc) {
    (rc == 0 ? std::cout : std::cerr)
        << "usage: vok-pack [--game DIR] --out DIR [--env NAME --version X.Y.Z] [--key FILE] "
           "[--content-version TEXT]\n"
           "  --game DIR      folder with content.json (default: the repository's game folder)\n"
           "  --out DIR       where the catalog and bundles go\n"
           "  --env, --version  write into DIR/NAME/X_Y_Z/, the layout of the content server\n"
           "  --key FILE      Ed25519 signing key (Base64 seed); made on first use (default: in the build "
           "tree)\n";
    return rc;
}
}  // namespace

int main(int argc, char** argv) {
    pack::Options o;
    // Defaults fixed at build time, which --game and --key replace. outDir has none, so it is
    // tested after the loop.
    o.gameDir = VOK_PACK_GAME_DIR;
    o.keyFile = VOK_PACK_KEY_FILE;
    std::string env, version;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Moves i onto the option's value, so the loop's own ++i then steps past it: with --out at
        // index 1, the value is read at 2 and parsing goes on at 3. An option that comes last has
        // no value and ends the program with code 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "vok-pack: " << a << " needs a value\n";
                std::exit(Usage(2));
            }
            return argv[++i];
        };
        if (a == "--game")
            o.gameDir = value();
        else if (a == "--out")
            o.outDir = value();
        else if (a == "--key")
            o.keyFile = value();
        else if (a == "--env")
            env = value();
        else if (a == "--version")
            version = value();
        else if (a == "--content-version")
            o.contentVersion = value();
        else if (a == "--help" || a == "-h")
            return Usage(0);
        else {
            std::cerr << "vok-pack: unknown argument " << a << "\n";
            return Usage(2);
        }
    }
    // --env and --version must come together, as the folder layout needs both.
    if (o.outDir.empty() || env.empty() != version.empty()) return Usage(2);
    if (!env.empty()) {
        // With --out out, --env dev and --version 1.2.0 the output goes to out/dev/1_2_0.
        for (auto& c : version)
            if (c == '.') c = '_';
        o.outDir = o.outDir / env / version;
    }
    o.progress = [](const std::string& line) { std::cout << "pack: " << line << std::endl; };
    try {
        auto r = pack::Pack(o);
        std::cout << "pack: wrote " << o.outDir.string() << " (catalog public key " << r.publicKey << ")\n";
    } catch (const std::exception& e) {
        // A failed pack exits with 1, which scripts can tell from the 2 of a wrong command line.
        std::cerr << "vok-pack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
