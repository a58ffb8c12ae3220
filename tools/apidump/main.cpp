// vok-api: prints the script API as the app registers it (docs/api-dump.md).
#include <iostream>

#include "engine/bind/bind_engine.h"
#include "engine/reflect/registry.h"
#include "shell/bind/bind_shell.h"
#include "shell/script/callback_names.h"
#include "tools/apidump/api_dump.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::cerr << "usage: " << argv[0] << "\n"
                  << "Prints every class, enumeration and value type registered for scripts and scene files.\n";
        return 2;
    }
    // What the app registers before it builds the start scene.
    RegisterShellBindings();
    engine::lua::RegisterEngineBindings();
    RegisterCallbackTypeNames();
    apidump::Dump(engine::reflect::Registry::Global(), std::cout);
    return std::cout.good() ? 0 : 1;
}
