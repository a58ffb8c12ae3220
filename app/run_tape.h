// The file of a recorded run (--record writes it, --replay reads it): one JSON object a line, written as
// the run goes and flushed after every frame, so that a run that crashes still leaves its frames up to
// the crash. It holds what a run takes from outside that a replay needs to take the same way: the random
// seed, the screen (size, safe area, touch), the settings store as the run found it, each frame's time,
// the pointer and keys as the input took them (a line whenever they changed), the requests the HTTP
// client started (method and address only: headers and form fields, the access key and signs among
// them, stay out) and every answer with the frame it was handed over in. The last line holds the
// digest of the state the run ended in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/http/http_client.h"
#include "engine/platform/raw_input.h"

namespace run_tape {

inline constexpr int kVersion = 1;

struct Header {
    std::uint32_t seed = 0;
    std::string window;    // "WxH", the drawable size
    std::string safeArea;  // "x,y,width,height"; empty: the whole screen
    bool touch = false;
    float fixedStep = 0.02f;
    // The settings store's file (and its write-ahead log) as the run found it; empty when there was none.
    std::vector<std::uint8_t> settings;
    std::vector<std::uint8_t> settingsWal;
};

// Where the run's content and servers were, so that a replay asks for what its recording asked for,
// and the simulated host's device listing. Keys here are public ones; the access key stays out.
struct Content {
    std::string base;
    std::string remoteLoadPath;
    std::string catalogKey;
};
struct Boot {
    std::string testServer;
    std::string productionServer;
    std::string devices;
};

struct Request {
    std::uint64_t frame = 0;
    std::uint64_t number = 0;  // 1 for the run's first request, and so on
    std::string method;        // "GET" or "POST"
    std::string url;
};

struct Answer {
    std::uint64_t frame = 0;  // the frame whose Poll handed it over
    std::uint64_t number = 0;
    engine::http::Response response;
    std::vector<std::uint8_t> fileBytes;  // a file download's body (response.file names where it went)
};

struct Tape {
    Header header;
    std::optional<run_tape::Content> content;
    std::optional<run_tape::Boot> boot;
    std::vector<float> frameTimes;                    // frame n's time at [n - 1]
    std::map<std::uint64_t, engine::RawInput> input;  // by frame, from the frame it changed in
    std::vector<Request> requests;
    std::vector<Answer> answers;  // in the order they were handed over
    std::optional<std::string> digest;

    // Throws std::runtime_error naming the file and the line for a file that is not a recording.
    static Tape Read(const std::filesystem::path& file);
};

class Writer {
public:
    // Throws std::runtime_error when the file cannot be written.
    Writer(const std::filesystem::path& file, const Header& header);

    // The screen's size when it is not the one the header says (a window on a dense display).
    void Screen(const std::string& size);
    void Content(const run_tape::Content& content);
    void Boot(const run_tape::Boot& boot);
    void Frame(std::uint64_t frame, float dt);
    // Written only when it differs from the input last written.
    void Input(std::uint64_t frame, const engine::RawInput& input);
    void Request(const run_tape::Request& request);
    void Answer(const run_tape::Answer& answer);
    void End(std::uint64_t frames, const std::string& digest);
    // After each frame: what the run has done so far reaches the disk.
    void Flush();

private:
    void Line(const std::string& json);

    std::filesystem::path file_;
    std::ofstream out_;
    std::string lastInput_;
};

}  // namespace run_tape
