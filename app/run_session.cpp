/*
 * Makes a run repeatable by standing between it and what it takes from outside: input, frame
 * times, server answers, settings and the random seed. The same methods serve both directions:
 * with replay_ set the values come from the tape, otherwise they go to writer_. For settles the
 * options first; Start must then run before Input, Content, Boot and Loop, because it creates the
 * writer they use when recording. Loop counts the frames in frames_, and End stores or compares
 * the digest of the final state.
 */
#include "app/run_session.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "app/main_loop.h"
#include "app/options.h"
#include "app/state_digest.h"
#include "app/summary.h"
#include "app/tape_http.h"
#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "engine/input/scripted_source.h"
#include "engine/json/json.h"
#include "engine/platform/window.h"
#include "engine/prefs/prefs.h"

namespace fs = std::filesystem;

namespace {

// Writes down each frame's input as the input facade takes it from the window.
class InputRecorder final : public engine::InputSource {
public:
    InputRecorder(std::unique_ptr<engine::InputSource> inner, run_tape::Writer& tape)
        : inner_(std::move(inner)), tape_(tape) {}

    void NextFrame() override {
        // The inner source moves on first, so that the line written holds the new frame's input
        // and not the last one's. Without a current engine the frame number is 0.
        inner_->NextFrame();
        const engine::Engine* e = engine::Engine::Current();
        tape_.Input(e ? e->time().frameCount : 0, inner_->Frame());
    }
    const engine::RawInput& Frame() const override { return inner_->Frame(); }
    bool PointerIsTouch() const override { return inner_->PointerIsTouch(); }

private:
    std::unique_ptr<engine::InputSource> inner_;
    run_tape::Writer& tape_;
};

std::vector<std::uint8_t> ReadIfThere(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteIfAny(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    // An empty vector stands for a file the recorded run did not find, so none is created.
    if (bytes.empty()) return;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The device listing as the recording keeps it: an access key in it stays out.
std::string WithoutAccessKey(const std::string& listing) {
    try {
        const engine::json::Value all = engine::json::Value::Parse(listing);
        if (!all.IsObject()) return listing;
        engine::json::Value kept = engine::json::Value::Object();
        // The top-level members are copied one by one except accessKey; a listing that parses but
        // is no object has already gone back unchanged.
        for (const auto& [key, value] : all.members())
            if (key != "accessKey") kept.Set(key, value);
        return kept.Write();
    } catch (const std::exception&) {
        return "";  // what cannot be read cannot be told free of the key
    }
}

fs::path ScratchFolder() {
    std::random_device rd;
    // The process id and a random number keep runs going on at the same time in folders of their
    // own.
    const fs::path dir =
        fs::temp_directory_path() / ("vok-run-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dir);
    return dir;
}

std::string WindowText(const AppOptions& o) {
    if (!o.windowSize.empty()) return o.windowSize;
    return std::to_string(engine::kPhoneWindowWidth) + "x" + std::to_string(engine::kPhoneWindowHeight);
}

}  // namespace

std::unique_ptr<RunSession> RunSession::For(AppOptions& o) {
    if (o.record.empty() && o.replay.empty()) return nullptr;
    if (o.host == "jvm")
        throw std::runtime_error(
            "--record and --replay run with the simulated host: the desktop test host answers on its own "
            "time");
    o.host = "fake";
    std::unique_ptr<RunSession> s(new RunSession);
    if (!o.replay.empty()) {
        // With both options set the replay is taken. Reading comes before the scratch folder is
        // made, so an unreadable recording throws and leaves no folder behind.
        s->replay_ = std::make_unique<run_tape::Tape>(run_tape::Tape::Read(o.replay));
        s->header_ = s->replay_->header;
        o.windowSize = s->header_.window;
        o.safeArea = s->header_.safeArea;
        o.touch = s->header_.touch;
        o.headless = true;
        // The tape's length ends the run instead: Loop's callback gives no time once the recorded
        // frames are used up.
        o.frames = 0;
    } else {
        s->recordFile_ = o.record;
        // A given seed of 0 is kept, since the test is for presence; otherwise a random one is
        // drawn and noted in the header.
        s->header_.seed = o.seed ? *o.seed : std::random_device()();
        s->header_.window = WindowText(o);
        s->header_.safeArea = o.safeArea;
        s->header_.touch = o.touch;
    }
    s->scratch_ = ScratchFolder();
    // A replay keeps its settings store and log apart: the person replaying has a game of their own.
    if (s->replay_) o.data = (s->scratch_ / "data").string();
    return s;
}

RunSession::~RunSession() {
    std::error_code ec;
    // The path is still empty when For threw before making the folder. The error code keeps a
    // failed removal from throwing out of the destructor.
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
}

void RunSession::Start(const fs::path& data, engine::Engine& e, engine::http::HttpClient& http) {
    const fs::path settings = data / engine::Prefs::kFileName;
    // The log goes with the store, as it can hold writes that have not reached the main file yet.
    const fs::path wal = settings.string() + "-wal";
    if (replay_) {
        WriteIfAny(settings, header_.settings);
        WriteIfAny(wal, header_.settingsWal);
        e.time().fixedDeltaTime = header_.fixedStep;
        http_ = std::make_unique<HttpReplayer>(replay_->requests, replay_->answers);
        engine::log::Info("replaying " + std::to_string(replay_->frameTimes.size()) + " frames, seed " +
                          std::to_string(header_.seed));
    } else {
        header_.settings = ReadIfThere(settings);
        header_.settingsWal = ReadIfThere(wal);
        header_.fixedStep = e.time().fixedDeltaTime;
        // The writer puts the header into the file at once, so the settings and the fixed step
        // must be filled in before this line, and the HTTP recorder can only be made after it.
        writer_.emplace(recordFile_, header_);
        http_ = std::make_unique<HttpRecorder>(*writer_);
        engine::log::Info("recording the run into " + recordFile_ + ", seed " + std::to_string(header_.seed));
    }
    e.random().Seed(header_.seed);
    http.SetInterceptor(http_.get());
}

std::unique_ptr<engine::InputSource> RunSession::Input(engine::Window& window,
                                                       std::unique_ptr<engine::InputSource> windowSource) {
    if (replay_) {
        auto source = std::make_unique<engine::ScriptedInputSource>(header_.touch);
        // Loop pushes the recorded input through this pointer, so the caller must keep the source
        // while frames are played.
        replayInput_ = source.get();
        return source;
    }
    const std::string size = std::to_string(window.Width()) + "x" + std::to_string(window.Height());
    // For example, a header of 540x960 and a drawable of 1080x1920 add a screen line, whose size
    // Tape::Read puts in the header's place.
    if (size != header_.window) writer_->Screen(size);
    return std::make_unique<InputRecorder>(std::move(windowSource), *writer_);
}

void RunSession::Content(std::string& base, std::string& remoteLoadPath, std::string& catalogKey) {
    if (!replay_) return writer_->Content({base, remoteLoadPath, catalogKey});
    // A tape without this line leaves the caller's values as they are.
    if (!replay_->content) return;
    base = replay_->content->base;
    remoteLoadPath = replay_->content->remoteLoadPath;
    catalogKey = replay_->content->catalogKey;
}

void RunSession::Boot(std::string& testServer, std::string& productionServer, std::string& devices) {
    if (!replay_) return writer_->Boot({testServer, productionServer, WithoutAccessKey(devices)});
    if (!replay_->boot) return;
    testServer = replay_->boot->testServer;
    productionServer = replay_->boot->productionServer;
    devices = replay_->boot->devices;
}

namespace {

// Work of the content's workers ends at no particular frame: waiting for it before each frame makes it
// end in the same frame in a recording and in its replay.
void SettleContent() {
    if (auto* catalog = engine::catalog::AssetCatalog::Current();
        catalog && !catalog->WaitIdle(std::chrono::seconds(30)))
        engine::log::Warning("the content's work did not end within 30 s; the replay may differ");
}

}  // namespace

void RunSession::Loop(LoopOptions& loop) {
    if (replay_) {
        loop.frameTime = [this]() -> std::optional<float> {
            // With three recorded times, calls 1 to 3 return elements 0 to 2, and the fourth
            // returns nothing with frames_ still at 3.
            if (frames_ >= replay_->frameTimes.size()) return std::nullopt;
            SettleContent();
            const std::uint64_t frame = ++frames_;
            // The tape has lines only for changes, so the last input is pushed again: with lines
            // at frames 3 and 10, frames 4 to 9 repeat that of frame 3.
            if (auto it = replay_->input.find(frame); it != replay_->input.end()) replayed_ = it->second;
            if (replayInput_) replayInput_->Push(replayed_);
            return replay_->frameTimes[frame - 1];
        };
        return;
    }
    loop.beforeStep = [this](float dt) {
        SettleContent();
        writer_->Frame(++frames_, dt);
    };
    // The stop condition is wrapped so that asking it also flushes the tape; an empty condition
    // counts as not stopping.
    auto inner = std::move(loop.stopWhen);
    loop.stopWhen = [this, inner] {
        writer_->Flush();
        return inner && inner();
    };
}

void RunSession::End(engine::Engine& e, RunSummary& summary) {
    summary.digest = state_digest::Digest(e);
    if (!replay_) {
        writer_->End(frames_, summary.digest);
        summary.recording = recordFile_;
        return;
    }
    // Start made http_ an HttpReplayer because replay_ is set, which is what the cast relies on.
    const bool diverged = static_cast<HttpReplayer*>(http_.get())->diverged();
    if (!replay_->digest)
        summary.replay = "the recording ends without a digest (its run did not end): nothing to compare";
    else if (*replay_->digest == summary.digest)
        summary.replay = "the state matches the recording";
    else
        summary.replay = "the state differs from the recording's (" + *replay_->digest + ")" +
                         (diverged ? "; the server requests went another way (see the log)" : "");
    // A recording without a digest counts as no match.
    summary.replayMatches = replay_->digest && *replay_->digest == summary.digest;
}
