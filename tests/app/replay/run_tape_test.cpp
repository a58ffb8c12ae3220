// The file of a recorded run: what it keeps of what the run took from outside, and how a broken one is
// refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_tape.h"
#include "app/tape_http.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes running at the same time off each other's files.
// Nothing is created here, and the caller removes what it writes.
fs::path Scratch(const std::string& what) {
    return fs::temp_directory_path() / ("vok-replay-" + what + "-" + std::to_string(::getpid()));
}

TEST(RunTape, KeepsWhatTheRunTookFromOutsideAndNamesTheLineOfABrokenFile) {
    const fs::path file = Scratch("tape.rec");
    run_tape::Header h;
    h.seed = 4242;
    h.window = "432x936";
    h.safeArea = "0,16,432,888";
    h.touch = true;
    h.settings = {1, 2, 3};
    engine::RawInput still;
    engine::RawInput press = still;
    press.mouseDown[0] = press.mouseHeld[0] = true;
    press.mousePosition = {216.25f, 400.1f};
    press.touches.push_back({7, engine::TouchPhase::Began, {216.25f, 400.1f}, {0, 0}, true});
    press.functionKeysDown = 1u << 4;
    // An answer carries the frame it arrived in and the number of the request it belongs to: this
    // one comes in frame 3 for request 1. The binary one below names request 2, which is never
    // written as a request, and the tape must still read back.
    run_tape::Answer text{3, 1, {}, {}};
    text.response.result = engine::http::Result::Success;
    text.response.status = 200;
    text.response.text = std::string("{\"result\":1}");
    run_tape::Answer binary{4, 2, {}, {0x00, 0xff, 0x10}};
    // The length of 13 takes in the literal's closing zero byte after its 12 characters, so the
    // text must survive both bytes that are not valid UTF-8 and an embedded zero.
    binary.response.text = std::string("\xff\xfe not UTF-8", 13);
    binary.response.file = "somewhere/part";
    binary.response.result = engine::http::Result::ProtocolError;
    binary.response.failure = engine::http::Failure::Status;
    {
        // The inner block ends the writer's life before the file is read back.
        run_tape::Writer w(file, h);
        w.Content({"http://127.0.0.1:1/content/", "{RemoteContent.AddressableURL.URL}", "a2V5"});
        w.Boot({"http://127.0.0.1:1/vantigo", "https://example.invalid", R"({"gameVoice":"true"})"});
        w.Frame(1, 1.0f / 60.0f);
        w.Input(1, still);
        w.Request({1, 1, "POST", "http://127.0.0.1:1/vantigo/game/config"});
        w.Frame(2, 0.0213f);
        w.Input(2, still);  // unchanged: not written again
        w.Frame(3, 0.0167f);
        w.Input(3, press);
        w.Answer(text);
        w.Frame(4, 0.0167f);
        w.Answer(binary);
        w.End(4, "d1gest");
    }
    const run_tape::Tape t = run_tape::Tape::Read(file);
    EXPECT_EQ(t.header.seed, 4242u);
    EXPECT_EQ(t.header.safeArea, "0,16,432,888");
    EXPECT_TRUE(t.header.touch);
    EXPECT_EQ(t.header.settings, (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_TRUE(t.content && t.boot);
    EXPECT_EQ(t.content->catalogKey, "a2V5");
    EXPECT_EQ(t.boot->devices, R"({"gameVoice":"true"})");
    // The floats are compared exactly, so the file must keep enough digits for values such as 1/60
    // to come back unchanged.
    EXPECT_EQ(t.frameTimes, (std::vector<float>{1.0f / 60.0f, 0.0213f, 0.0167f, 0.0167f}));
    // Input is keyed by frame, and only changes are kept: frames 1 and 3 have entries, frame 2 has
    // none.
    ASSERT_EQ(t.input.size(), 2u);
    const engine::RawInput& back = t.input.at(3);
    EXPECT_EQ(back.mousePosition, press.mousePosition);
    EXPECT_TRUE(back.mouseDown[0] && back.mouseHeld[0] && !back.mouseUp[0]);
    ASSERT_EQ(back.touches.size(), 1u);
    EXPECT_EQ(back.touches[0].fingerId, 7);
    EXPECT_TRUE(back.touches[0].beganThisFrame);
    EXPECT_EQ(back.functionKeysDown, 1u << 4);
    ASSERT_EQ(t.requests.size(), 1u);
    EXPECT_EQ(t.requests[0].url, "http://127.0.0.1:1/vantigo/game/config");
    ASSERT_EQ(t.answers.size(), 2u);
    EXPECT_EQ(t.answers[0].response.text, "{\"result\":1}");
    EXPECT_EQ(t.answers[1].response.text, binary.response.text);
    EXPECT_EQ(t.answers[1].response.failure, engine::http::Failure::Status);
    EXPECT_EQ(t.answers[1].fileBytes, binary.fileBytes);
    // Only the bytes of a downloaded file have to match. Its path may differ from the recorded
    // one, but must not be empty, which still marks the answer as a file.
    EXPECT_FALSE(t.answers[1].response.file.empty());
    EXPECT_EQ(t.digest, "d1gest");

    std::string all;
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        all = s.str();
    }
    std::ofstream(file) << all.substr(0, all.find('\n') + 1) << "{\"frame\":1,\"dt\":\n";
    try {
        run_tape::Tape::Read(file);
        ADD_FAILURE() << "a broken line was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
    fs::remove(file);
}

// The downloads a frame starts come in no fixed order: each gets the answer to what it asked, and the
// replay still notices a request the recording never made.
TEST(HttpReplay, TheRequestsOfOneFrameGetTheirOwnAnswersInAnyOrder) {
    auto answer = [](std::uint64_t number, const std::string& text) {
        run_tape::Answer a;
        a.number = number;
        a.response.result = engine::http::Result::Success;
        a.response.status = 200;
        a.response.text = text;
        return a;
    };
    // Requests and answers pair up by number: a.bundle is request 1 and gets "A", b.bundle is
    // request 2 and gets "B".
    HttpReplayer replay({{0, 1, "GET", "http://c/a.bundle"}, {0, 2, "GET", "http://c/b.bundle"}},
                        {answer(1, "A"), answer(2, "B")});
    engine::http::Request a, b;
    a.url = "http://c/a.bundle";
    b.url = "http://c/b.bundle";
    // The requests start in the reverse of the recorded order, under ids unlike the recorded
    // numbers. Id 11 asks for b.bundle and so must get "B"; matching by order would give it "A".
    EXPECT_TRUE(replay.Started(11, b));
    EXPECT_TRUE(replay.Started(12, a));
    std::vector<engine::http::HttpClient::Finished> due;
    replay.Due(due);
    ASSERT_EQ(due.size(), 2u);
    // The answers are checked by id because their order in the list does not matter.
    for (const auto& f : due) EXPECT_EQ(f.response.text, f.id == 11 ? "B" : "A") << f.id;
    EXPECT_FALSE(replay.diverged());

    engine::http::Request other;
    other.url = "http://c/other.bundle";
    // Both recorded requests are taken by now and neither had this URL, so the replay must count
    // as diverged.
    replay.Started(13, other);
    EXPECT_TRUE(replay.diverged());
}

}  // namespace
