/*
 * Binds each command-line option to a field of AppOptions, parses, and then derives the settings
 * that follow from others. The order after parsing matters: the profile fills gaps first, a replay
 * or a test run then forces headless, and the default frame count comes last because it depends on
 * headless. Fields whose option is absent keep the defaults of the struct.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "app/phone_profiles.h"

std::optional<int> ParseOptions(int argc, char** argv, AppOptions& o) {
    CLI::App cli{"vok: the game shell"};
    cli.add_option("--config", o.config, "configuration file (TOML)");
    cli.add_option("--data", o.data, "data folder (settings store, content cache, log)");
    // An explicit 0 looks the same as no option at all, so a plain headless run with --frames 0
    // also gets 600 frames.
    cli.add_option("--frames", o.frames,
                   "stop after this many frames (0: until closed; headless default 600)");
    cli.add_flag("--headless", o.headless, "no window (SDL's offscreen driver)");
    // The lower bound keeps the rate above zero, so a frame period is between 1 ms and 1 s.
    cli.add_option("--fps", o.fps, "target frame rate")->check(CLI::Range(1.0, 1000.0));
    cli.add_option("--host", o.host,
                   "the host app: fake (simulated, the default) or jvm (the desktop test host)")
        ->check(CLI::IsMember({"fake", "jvm"}));
    cli.add_option("--scripts", o.scripts, "load the Lua scripts from this folder instead of the content");
    cli.add_flag("--touch", o.touch, "the pointer is a single touch, as on a phone");
    cli.add_option("--screenshot", o.screenshot, "write the last frame as a PNG and stop (with --frames N)");
    cli.add_option("--safe-area", o.safeArea, "emulate a notch: x,y,width,height in pixels");
    cli.add_option("--window", o.windowSize, "window size WxH in pixels");
    cli.add_option("--server", o.server, "the test game server's base address (overrides the configuration)");
    cli.add_option("--content-base", o.contentBase, "the content server's base address, ending in /");
    cli.add_option("--catalog-key-file", o.catalogKeyFile, "file holding the content catalog's public key");
    cli.add_option("--builtin-content", o.builtinContent, "folder of the content shipped with the app");
    // The accepted names are taken from the profile table, so a profile added there is accepted
    // here without a change.
    std::vector<std::string> profiles;
    for (const PhoneProfile& p : PhoneProfiles()) profiles.emplace_back(p.name);
    cli.add_option("--profile", o.profile,
                   "emulate a phone's screen: its window size, safe area and touch (shapes: the README)")
        ->check(CLI::IsMember(profiles));
    auto* record = cli.add_option("--record", o.record,
                                  "write the run's pointer input, frame times, random seed and server "
                                  "answers to this file, for --replay (a bug report's attachment)");
    auto* replay = cli.add_option("--replay", o.replay,
                                  "play a --record file back headless and say whether it ends in the "
                                  "state the recording ended in")
                       ->check(CLI::ExistingFile);
    // Giving both is a parse error, so later code never meets a run that records and replays at
    // once.
    record->excludes(replay);
    // Parsed into a local because 0 is a valid seed: the option's count, not the value, tells
    // whether one was given, and o.seed stays empty otherwise.
    std::uint32_t seed = 0;
    auto* seedOption =
        cli.add_option("--seed", seed, "the random seed of the engine and the scripts (default: a new one)");
    cli.add_flag("--quit-on-takeover", o.quitOnTakeover,
                 "stop right after the scripts take over and print the boot time from the process's "
                 "start, with its split (for measurements)");
    cli.add_option("--test", o.test,
                   "run the Lua tests (files named *_test.lua) of this folder or file in the booted game, "
                   "headless, and print \"N passed, N failed\"; exit code 0 when none failed");
    cli.add_option("--test-filter", o.testFilter, "with --test: only tests whose file or name contains this")
        ->needs("--test");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by throwing too; exit prints the fitting text and returns 0 for
        // help, non-zero for an error.
        return cli.exit(e);
    }
    if (seedOption->count() > 0) o.seed = seed;
    // No profile has an empty name, so a run without --profile skips this block. "notch" gives the
    // window 432x936 and the safe area 0,16,432,888; with an explicit --window only the safe area
    // is filled in.
    if (const PhoneProfile* p = FindPhoneProfile(o.profile)) {
        if (o.windowSize.empty()) o.windowSize = std::to_string(p->width) + "x" + std::to_string(p->height);
        if (o.safeArea.empty())
            o.safeArea = std::to_string(p->safeX) + "," + std::to_string(p->safeY) + "," +
                         std::to_string(p->safeWidth) + "," + std::to_string(p->safeHeight);
        o.touch = true;
    }
    // A replay is a machine's run: no window, and as many frames as the recording has.
    if (!o.replay.empty()) o.headless = true;
    // The tests drive the frames themselves, and nobody watches them.
    if (!o.test.empty()) o.headless = true;
    // A headless run has nobody to close its window, so it stops by itself unless asked otherwise.
    if (o.headless && o.frames == 0 && o.screenshot.empty() && o.replay.empty()) o.frames = 600;
    return std::nullopt;
}
