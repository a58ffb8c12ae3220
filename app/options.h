// The command line of vok: what one run is asked to do, before any configuration is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct AppOptions {
    std::string config;          // the configuration file (TOML); empty: the built-in defaults
    std::string data;            // the data folder; empty: the user's data directory
    std::string host;            // "fake" or "jvm"; empty: the configuration's host.mode
    std::string scripts;         // a folder of .lua files in place of the packed scripts
    std::string screenshot;      // write the frame after `frames` frames as a PNG, then stop
    std::string safeArea;        // x,y,width,height of an emulated notch
    std::string windowSize;      // WxH
    std::string server;          // the test game server's base address, over the configuration's
    std::string contentBase;     // the content server's base address
    std::string catalogKeyFile;  // file holding the content catalog's public key
    std::string builtinContent;  // folder of the content shipped with the app
    std::string profile;         // a phone profile (app/phone_profiles.h): window, safe area, touch
    std::string record;          // write the run's input, frame times, seed and server answers here
    std::string replay;          // play a recording back, headless
    std::string test;            // run the Lua tests of this folder (or file) instead of the game
    std::string testFilter;      // with `test`: only the tests whose file or name contains this
    std::uint64_t frames = 0;    // 0: until closed (headless runs default to 600)
    bool headless = false;
    bool touch = false;
    bool quitOnTakeover = false;
    double fps = 60;

    // The random seed of the engine and the scripts; empty: a new one each run.
    std::optional<std::uint32_t> seed;
};

// Reads the command line into `options`. A phone profile fills the window size and the safe area that
// the command line leaves empty, and switches touch on. Returns the exit code when the run ends here: 0 after
// --help, non-zero for an option it does not accept (the message is printed either way).
std::optional<int> ParseOptions(int argc, char** argv, AppOptions& options);
