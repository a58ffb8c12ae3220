/*
 * Turns a run into lines of JSON and back. Writer builds one object a line, and a key in that
 * object tells its kind; Tape::Read tests for those keys in turn and sorts the lines into the
 * tape's members. The two sides must be changed together, since a key renamed in one is not found
 * by the other. The first line is the header with the version, and the others follow in the order
 * the run produced them. Lines may stay in the stream's buffer until Flush.
 */
#include "app/run_tape.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "engine/crypto/crypto.h"
#include "engine/json/json.h"

namespace run_tape {
namespace {

using engine::json::Value;

// Whether the reader takes `text` back as a JSON string: valid UTF-8, no lone surrogate.
bool ReadsBack(const std::string& text) {
    try {
        // Writes the text and parses it again, because a parse error and a changed string both
        // mean that it cannot go on the tape as it is.
        return Value::Parse(Value(text).Write()).AsString() == text;
    } catch (const std::exception&) {
        return false;
    }
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    return engine::crypto::Base64Encode(bytes);
}

std::vector<std::uint8_t> FromBase64(const Value* v) {
    // A missing, non-text or empty field gives an empty vector, the same as a file that was not
    // there.
    if (!v || !v->IsString() || v->AsString().empty()) return {};
    return engine::crypto::Base64Decode(v->AsString());
}

Value Bools(const bool (&b)[engine::RawInput::kButtons]) {
    Value a = Value::Array();
    for (bool x : b) a.Push(x);
    return a;
}

void ReadBools(const Value* v, bool (&b)[engine::RawInput::kButtons]) {
    if (!v || !v->IsArray()) return;
    // Extra elements are ignored, and missing ones leave their buttons as they were.
    for (std::size_t i = 0; i < v->elements().size() && i < engine::RawInput::kButtons; ++i)
        b[i] = v->elements()[i].AsBool();
}

Value InputJson(const engine::RawInput& in) {
    Value o = Value::Object();
    o.Set("down", Bools(in.mouseDown));
    o.Set("held", Bools(in.mouseHeld));
    o.Set("up", Bools(in.mouseUp));
    Value mouse = Value::Array();
    mouse.Push(static_cast<double>(in.mousePosition.x));
    mouse.Push(static_cast<double>(in.mousePosition.y));
    o.Set("mouse", std::move(mouse));
    Value touches = Value::Array();
    for (const engine::RawTouch& t : in.touches) {
        // The order of the seven values is part of the format: InputOf reads them by position,
        // from the finger id at 0 to beganThisFrame at 6.
        Value tj = Value::Array();
        tj.Push(static_cast<std::int64_t>(t.fingerId));
        tj.Push(static_cast<int>(t.phase));
        tj.Push(static_cast<double>(t.position.x));
        tj.Push(static_cast<double>(t.position.y));
        tj.Push(static_cast<double>(t.delta.x));
        tj.Push(static_cast<double>(t.delta.y));
        tj.Push(t.beganThisFrame);
        touches.Push(std::move(tj));
    }
    o.Set("touches", std::move(touches));
    o.Set("escape", in.escapeDown);
    o.Set("fkeys", static_cast<int>(in.functionKeysDown));
    o.Set("quit", in.quitRequested);
    o.Set("background", in.enteredBackground);
    o.Set("foreground", in.enteredForeground);
    return o;
}

float F(const Value& v) {
    return static_cast<float>(v.AsDouble());
}

engine::RawInput InputOf(const Value& o) {
    engine::RawInput in;
    ReadBools(o.Find("down"), in.mouseDown);
    ReadBools(o.Find("held"), in.mouseHeld);
    ReadBools(o.Find("up"), in.mouseUp);
    // A mouse entry that is not a pair is passed over and the default position stays, while a
    // touch of the wrong length below fails the whole read.
    if (const Value* m = o.Find("mouse"); m && m->IsArray() && m->elements().size() == 2)
        in.mousePosition = {F(m->elements()[0]), F(m->elements()[1])};
    if (const Value* ts = o.Find("touches"); ts && ts->IsArray()) {
        for (const Value& tj : ts->elements()) {
            const auto& e = tj.elements();
            if (e.size() != 7) throw std::runtime_error("a touch is not 7 values");
            engine::RawTouch t;
            t.fingerId = e[0].AsInt64();
            t.phase = static_cast<engine::TouchPhase>(e[1].AsInt64());
            t.position = {F(e[2]), F(e[3])};
            t.delta = {F(e[4]), F(e[5])};
            t.beganThisFrame = e[6].AsBool();
            in.touches.push_back(t);
        }
    }
    auto flag = [&o](const char* key) {
        const Value* v = o.Find(key);
        return v && v->AsBool();
    };
    in.escapeDown = flag("escape");
    if (const Value* k = o.Find("fkeys")) in.functionKeysDown = static_cast<std::uint16_t>(k->AsInt64());
    in.quitRequested = flag("quit");
    in.enteredBackground = flag("background");
    in.enteredForeground = flag("foreground");
    return in;
}

// {"kind": {"name": "value", ...}} as one line's text.
std::string Strings(const char* kind, std::initializer_list<std::pair<const char*, std::string>> fields) {
    Value o = Value::Object();
    for (const auto& [name, value] : fields) o.Set(name, value);
    Value line = Value::Object();
    line.Set(kind, std::move(o));
    return line.Write();
}

std::uint64_t U(const Value& o, const char* key) {
    // An absent number becomes 0, so a line lacking its frame number falls to frame 0; for a frame
    // time that fails the order check in Tape::Read.
    const Value* v = o.Find(key);
    return v ? v->AsUint64() : 0;
}

std::string S(const Value& o, const char* key) {
    const Value* v = o.Find(key);
    return v && v->IsString() ? v->AsString() : std::string();
}

}  // namespace

Writer::Writer(const std::filesystem::path& file, const Header& header)
    : file_(file), out_(file, std::ios::binary | std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the recording " + file.string());
    Value h = Value::Object();
    h.Set("recording", kVersion);
    // The seed widens to a signed 64-bit value, so the largest, 4294967295, stays positive, and
    // Tape::Read narrows it back without loss.
    h.Set("seed", static_cast<std::int64_t>(header.seed));
    h.Set("window", header.window);
    h.Set("safe_area", header.safeArea);
    h.Set("touch", header.touch);
    h.Set("fixed_step", static_cast<double>(header.fixedStep));
    h.Set("settings", Base64(header.settings));
    h.Set("settings_wal", Base64(header.settingsWal));
    Line(h.Write());
    // The header is flushed before the first frame, so a run that stops early still leaves its
    // starting state.
    Flush();
}

void Writer::Line(const std::string& json) {
    out_ << json << '\n';
}

void Writer::Flush() {
    out_.flush();
}

void Writer::Screen(const std::string& size) {
    Value o = Value::Object();
    o.Set("screen", size);
    Line(o.Write());
}

void Writer::Content(const run_tape::Content& c) {
    Line(Strings("content",
                 {{"base", c.base}, {"remote_load_path", c.remoteLoadPath}, {"catalog_key", c.catalogKey}}));
}

void Writer::Boot(const run_tape::Boot& b) {
    Line(Strings(
        "boot",
        {{"test_server", b.testServer}, {"production_server", b.productionServer}, {"devices", b.devices}}));
}

void Writer::Frame(std::uint64_t frame, float dt) {
    Value o = Value::Object();
    // Tape::Read expects these numbers to run 1, 2, 3 without a gap, so the caller must write a
    // line for each frame.
    o.Set("frame", static_cast<std::int64_t>(frame));
    o.Set("dt", static_cast<double>(dt));
    Line(o.Write());
}

void Writer::Input(std::uint64_t frame, const engine::RawInput& input) {
    // Comparing the written text covers all that is recorded of the input, touches included.
    // lastInput_ starts empty, which no JSON object equals, so the first input is written. An
    // input that stays the same from frame 5 to 60 costs one line, at frame 5.
    std::string text = InputJson(input).Write();
    if (text == lastInput_) return;
    Value o = Value::Object();
    o.Set("frame", static_cast<std::int64_t>(frame));
    // The text is parsed back so that it nests as an object and not as a quoted string.
    o.Set("input", Value::Parse(text));
    Line(o.Write());
    lastInput_ = std::move(text);
}

void Writer::Request(const run_tape::Request& r) {
    Value o = Value::Object();
    o.Set("frame", static_cast<std::int64_t>(r.frame));
    o.Set("request", static_cast<std::int64_t>(r.number));
    o.Set("method", r.method);
    o.Set("url", r.url);
    Line(o.Write());
}

void Writer::Answer(const run_tape::Answer& a) {
    const engine::http::Response& r = a.response;
    Value o = Value::Object();
    o.Set("frame", static_cast<std::int64_t>(a.frame));
    o.Set("answer", static_cast<std::int64_t>(a.number));
    // Result and failure are stored as their enum numbers, so reordering those enums changes the
    // meaning of existing recordings.
    o.Set("result", static_cast<int>(r.result));
    o.Set("failure", static_cast<int>(r.failure));
    o.Set("status", static_cast<std::int64_t>(r.status));
    // A body that is not UTF-8 cannot stand in a JSON string as it is.
    if (ReadsBack(r.text))
        o.Set("text", r.text);
    else
        o.Set("text64", engine::crypto::Base64Encode(engine::crypto::AsBytes(r.text)));
    if (!r.bytes.empty()) o.Set("bytes", Base64(r.bytes));
    // A file download with an empty body still gets the field, because its presence alone tells
    // Tape::Read that the answer went to a file.
    if (!a.fileBytes.empty() || !r.file.empty()) o.Set("file", Base64(a.fileBytes));
    o.Set("resumed", r.resumed);
    o.Set("error", r.error);
    Line(o.Write());
}

void Writer::End(std::uint64_t frames, const std::string& digest) {
    Value o = Value::Object();
    // Tape::Read uses this key only to tell the line's kind and takes the digest from it. A tape
    // cut off before this line leaves the digest unset, and RunSession::End then has nothing to
    // compare.
    o.Set("end", static_cast<std::int64_t>(frames));
    o.Set("digest", digest);
    Line(o.Write());
    Flush();
}

Tape Tape::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the recording " + file.string());
    Tape tape;
    std::string line;
    std::size_t number = 0;
    try {
        while (std::getline(in, line)) {
            // Counted before empty lines are skipped, so that the number in an error message is
            // the one an editor shows.
            ++number;
            if (line.empty()) continue;
            const Value o = Value::Parse(line);
            if (!o.IsObject()) throw std::runtime_error("not an object");
            if (number == 1) {
                const Value* version = o.Find("recording");
                // The version is tested before the other fields are read. A changed format needs a
                // new kVersion, so that old files are refused here and not misread.
                if (!version || !version->IsInteger() || version->AsInt64() != kVersion)
                    throw std::runtime_error("not a recording of this version of the game");
                tape.header.seed = static_cast<std::uint32_t>(U(o, "seed"));
                tape.header.window = S(o, "window");
                tape.header.safeArea = S(o, "safe_area");
                tape.header.touch = o.Find("touch") && o.Find("touch")->AsBool();
                if (const Value* f = o.Find("fixed_step")) tape.header.fixedStep = F(*f);
                tape.header.settings = FromBase64(o.Find("settings"));
                tape.header.settingsWal = FromBase64(o.Find("settings_wal"));
            } else if (const Value* input = o.Find("input")) {
                tape.input[U(o, "frame")] = InputOf(*input);
            } else if (const Value* dt = o.Find("dt")) {
                const std::uint64_t frame = U(o, "frame");
                // After two frame times the next must be frame 3; this keeps frame n at [n - 1],
                // which the replay relies on.
                if (frame != tape.frameTimes.size() + 1) throw std::runtime_error("frames out of order");
                tape.frameTimes.push_back(F(*dt));
            } else if (o.Find("request")) {
                tape.requests.push_back({U(o, "frame"), U(o, "request"), S(o, "method"), S(o, "url")});
            } else if (o.Find("answer")) {
                run_tape::Answer a;
                a.frame = U(o, "frame");
                a.number = U(o, "answer");
                engine::http::Response& r = a.response;
                r.result = static_cast<engine::http::Result>(U(o, "result"));
                r.failure = static_cast<engine::http::Failure>(U(o, "failure"));
                r.status = static_cast<long>(U(o, "status"));
                if (const Value* t64 = o.Find("text64"))
                    r.text = engine::crypto::AsText(FromBase64(t64));
                else
                    r.text = S(o, "text");
                r.bytes = FromBase64(o.Find("bytes"));
                if (const Value* f = o.Find("file")) {
                    a.fileBytes = FromBase64(f);
                    r.file = "(recorded)";  // marks a file download; the replay names the real place
                }
                r.resumed = o.Find("resumed") && o.Find("resumed")->AsBool();
                r.error = S(o, "error");
                tape.answers.push_back(std::move(a));
            } else if (const Value* c = o.Find("content")) {
                tape.content =
                    run_tape::Content{S(*c, "base"), S(*c, "remote_load_path"), S(*c, "catalog_key")};
            } else if (const Value* b = o.Find("boot")) {
                tape.boot =
                    run_tape::Boot{S(*b, "test_server"), S(*b, "production_server"), S(*b, "devices")};
            } else if (o.Find("screen")) {
                // The header is already read by now, so the drawable size replaces the size the
                // window was asked for.
                tape.header.window = S(o, "screen");
            } else if (o.Find("end")) {
                tape.digest = S(o, "digest");
            } else {
                // An unknown line fails the read, since passing over it could make the replay part
                // from the recording unnoticed.
                throw std::runtime_error("a line of no known kind");
            }
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ", line " + std::to_string(number) + ": " + e.what());
    }
    // A file with no lines never enters the loop, so the header check has not run.
    if (number == 0) throw std::runtime_error(file.string() + ": empty, not a recording");
    return tape;
}

}  // namespace run_tape
