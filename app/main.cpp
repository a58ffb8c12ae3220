// vok: runs the game shell on the engine, in a window or headless.
#include <exception>
#include <iostream>

#include "app/app.h"
#include "app/config.h"
#include "app/options.h"
#include "app/process_start.h"
#include "app/quit_signals.h"
#include "app/script_tests.h"
#include "app/summary.h"

int main(int argc, char** argv) {
    const ProcessStart started = ProcessStart::Read();  // first: the boot is timed from the launch
    AppOptions options;
    if (auto exitCode = ParseOptions(argc, argv, options)) return *exitCode;
    quit_signals::Install();
    try {
        if (!options.test.empty()) return RunScriptTests(options, std::cout);
        App app(options);
        PrintSummary(std::cout, app.Run(started));
        return 0;
    } catch (const ConfigError& ex) {
        // Told apart from other failures: nothing was opened, and only the file needs mending.
        for (const std::string& problem : ex.problems()) std::cerr << "vok: " << problem << "\n";
        return 2;
    } catch (const std::exception& ex) {
        std::cerr << "vok: " << ex.what() << "\n";
        return 1;
    }
}
