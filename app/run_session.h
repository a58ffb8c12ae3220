// RunSession: what --record and --replay add to a run. A recorded run writes down what it takes from
// outside (app/run_tape.h): the pointer and keys as the input takes them, each frame's time, the random
// seed and the server answers; a replay takes all of that from the file instead, headless and as fast
// as it can, and ends by saying whether it reached the state the recording ended in (the digest of
// app/state_digest.h).
//
// Both start from the same place: the settings store as the recorded run found it, an empty content
// cache (so that every download of the recorded run is on its tape), the simulated host, and the
// recording's screen. What a run reads from the wall clock (os.time in a script, a sign's time stamp)
// is not replayed; nothing of the game's state depends on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/run_tape.h"
#include "engine/platform/raw_input.h"

namespace engine {
class Engine;
class InputSource;
class ScriptedInputSource;
class Window;
namespace http {
class HttpClient;
class Interceptor;
}  // namespace http
}  // namespace engine
struct AppOptions;
struct LoopOptions;
struct RunSummary;

class RunSession {
public:
    // Null when the run neither records nor replays. The session outlives everything of the run. A replay's
    // options take the recording's screen, host and a scratch data folder of the session's own; throws
    // std::runtime_error for an unusable recording, or for a recording asked of the desktop test host, whose
    // answers come on its own time.
    static std::unique_ptr<RunSession> For(AppOptions& options);
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    bool replaying() const { return replay_ != nullptr; }

    // Before anything of the run is opened but its data folder: a recording notes the settings store's
    // file as the run finds it and starts its file, a replay puts the recorded store in place. Both
    // seed the engine and put the tape between the HTTP client and the network.
    void Start(const std::filesystem::path& data, engine::Engine& e, engine::http::HttpClient& http);
    // The seed of the scripts' random numbers.
    std::uint32_t seed() const { return header_.seed; }
    // Where the run keeps downloaded content: a scratch folder, empty at the start.
    std::filesystem::path ContentCache() const { return scratch_ / "content-cache"; }
    // The input source of the run: `windowSource` written down as the input takes it (recording), or
    // the recording's frames through a scripted source (replay). A recording notes the window's
    // drawable size, which the replay's screen takes.
    std::unique_ptr<engine::InputSource> Input(engine::Window& window,
                                               std::unique_ptr<engine::InputSource> windowSource);
    // The run's content (the content server's base address, the catalog's remote path and public key):
    // written down, or replaced by the recording's.
    void Content(std::string& base, std::string& remoteLoadPath, std::string& catalogKey);
    // The game servers' base addresses and the simulated host's device listing, the same way.
    void Boot(std::string& testServer, std::string& productionServer, std::string& devices);
    // The frame times: written down before each frame, or played back one after another.
    void Loop(LoopOptions& loop);
    // After the last frame: a recording writes the digest down, a replay compares its own with it.
    void End(engine::Engine& e, RunSummary& summary);

private:
    RunSession() = default;

    std::string recordFile_;
    std::optional<run_tape::Writer> writer_;
    std::unique_ptr<run_tape::Tape> replay_;
    run_tape::Header header_;
    std::filesystem::path scratch_;                       // removed with the session
    std::unique_ptr<engine::http::Interceptor> http_;     // set into the run's HTTP client, which goes first
    engine::ScriptedInputSource* replayInput_ = nullptr;  // owned by the input
    std::uint64_t frames_ = 0;
    engine::RawInput replayed_;  // the input of the frame played last
};
