// vok: runs the game shell on the engine, in a window or headless.
#include <chrono>
#include <exception>
#include <iostream>

#include "app/app.h"
#include "app/config.h"
#include "app/options.h"
#include "app/quit_signals.h"
#include "app/summary.h"

int main(int argc, char** argv) {
    AppOptions options;
    if (auto exitCode = ParseOptions(argc, argv, options)) return *exitCode;
    const auto processStart = std::chrono::steady_clock::now();
    quit_signals::Install();
    try {
        App app(options);
        PrintSummary(std::cout, app.Run(processStart));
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
