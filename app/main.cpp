// vok: runs the game shell on the engine, in a window or headless.
#include <exception>
#include <iostream>
#include <memory>

#include "app/app.h"
#include "app/config.h"
#include "app/options.h"
#include "app/process_start.h"
#include "app/quit_signals.h"
#include "app/run_session.h"
#include "app/script_tests.h"
#include "app/summary.h"

int main(int argc, char** argv) {
    const ProcessStart started = ProcessStart::Read();  // first: the boot is timed from the launch
    AppOptions options;
    if (auto exitCode = ParseOptions(argc, argv, options)) return *exitCode;
    quit_signals::Install();
    try {
        if (!options.test.empty()) return RunScriptTests(options, std::cout);
        // Outlives the run: a replay's scratch folder holds the run's settings store until it has closed.
        std::unique_ptr<RunSession> session = RunSession::For(options);
        RunSummary summary;
        {
            App app(options, session.get());
            summary = app.Run(started);
        }
        PrintSummary(std::cout, summary);
        // A replay that ends elsewhere than its recording is a failure a script can see.
        return session && session->replaying() && !summary.replayMatches ? 3 : 0;
    } catch (const ConfigError& ex) {
        // Told apart from other failures: nothing was opened, and only the file needs mending.
        for (const std::string& problem : ex.problems()) std::cerr << "vok: " << problem << "\n";
        return 2;
    } catch (const std::exception& ex) {
        std::cerr << "vok: " << ex.what() << "\n";
        return 1;
    }
}
