// vok-api: prints the script API as the app registers it: as text (docs/api-dump.md), as the Markdown
// reference of docs/lua-api.md, or as definitions for the Lua language server; and writes or checks the
// generated files of the repository.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/bind/bind_engine.h"
#include "engine/reflect/registry.h"
#include "shell/bind/bind_shell.h"
#include "shell/script/callback_names.h"
#include "tools/apidump/api_dump.h"
#include "tools/apidump/api_luals.h"
#include "tools/apidump/api_markdown.h"
#include "tools/apidump/generated_docs.h"

namespace {

// Returns 2, which a calling script can tell from the 1 of a failed check or write.
int Usage(const char* self) {
    std::cerr
        << "usage: " << self << " [--markdown | --luals | --write-docs ROOT | --check-docs ROOT]\n"
        << "Prints every class, enumeration and value type registered for scripts and scene files: as text,\n"
        << "as the Markdown reference (--markdown) or as Lua language-server definitions (--luals).\n"
        << "--write-docs rewrites the generated files under the repository ROOT; --check-docs fails when\n"
        << "they differ from what the registrations make now.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool withRoot = mode == "--write-docs" || mode == "--check-docs";
    // argc counts the program name too: "--markdown" alone makes 2, "--check-docs ." makes 3. So
    // "--markdown x" and "--check-docs" without a root both end in the usage text, as does an
    // unknown mode.
    if (argc > (withRoot ? 3 : 2) || (withRoot && argc != 3) ||
        !(mode.empty() || mode == "--markdown" || mode == "--luals" || withRoot))
        return Usage(argv[0]);

    // What the app registers before it builds the start scene.
    RegisterShellBindings();
    engine::lua::RegisterEngineBindings();
    RegisterCallbackTypeNames();
    // Read only after the three registration calls: the output is made from what the registry
    // holds, so a type registered later would be missing from it.
    const auto& registry = engine::reflect::Registry::Global();

    if (mode == "--markdown") {
        apidump::WriteMarkdown(registry, std::cout);
    } else if (mode == "--luals") {
        apidump::WriteLuaDefinitions(registry, std::cout);
    } else if (withRoot) {
        try {
            // Inside the try because the constructor already reads the reference under the root: a
            // wrong root or a lost marker line ends with a message and 1, in both modes.
            const apidump::GeneratedDocs docs(registry, argv[2]);
            if (mode == "--write-docs") {
                docs.Write();
                return 0;
            }
            // Checking leaves the files alone; the exit code carries the result, 0 when both match
            // and 1 when either differs.
            const std::string stale = docs.Stale();
            if (stale.empty()) return 0;
            std::cerr << stale << " differ from what the registrations make now. Regenerate them with\n"
                      << "  cmake --build --preset release --target vok-api && "
                         "./build/release/tools/apidump/vok-api --write-docs .\n"
                      << "and commit the result.\n";
            return 1;
        } catch (const std::exception& e) {
            std::cerr << argv[0] << ": " << e.what() << "\n";
            return 1;
        }
    } else {
        apidump::Dump(registry, std::cout);
    }
    // The modes with a root have returned by now. For the printing modes, a write error recorded
    // by the output stream becomes exit code 1.
    return std::cout.good() ? 0 : 1;
}
