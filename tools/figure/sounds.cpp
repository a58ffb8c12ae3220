// The game's sound effects and its level music, synthesised: sine and bell voices under simple
// envelopes, and plucked strings for the music. Written as 16-bit mono WAV files, the same bytes on
// every run (the strings' noise comes from a fixed sequence).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/figure/generated.h"

namespace demo {
namespace {

constexpr float kTau = 6.2831853f;

class Track {
public:
    Track(int rate, float seconds, bool loops = false)
        : rate_(rate),
          loops_(loops),
          samples_(static_cast<std::size_t>(seconds * static_cast<float>(rate))) {}

    int rate() const { return rate_; }

    // Adds `voice(t)` (t in seconds from the note's start) for `length` seconds from `at`. A looping
    // track wraps what runs past its end to its start, so that the loop has no seam.
    void Add(float at, float length, const std::function<float(float)>& voice) {
        const auto first = static_cast<std::size_t>(at * static_cast<float>(rate_));
        const auto count = static_cast<std::size_t>(length * static_cast<float>(rate_));
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t k = first + i;
            if (k >= samples_.size()) {
                if (!loops_) break;
                k %= samples_.size();
            }
            samples_[k] += voice(static_cast<float>(i) / static_cast<float>(rate_));
        }
    }

    std::vector<std::uint8_t> Wav(float peak) const {
        float top = 1e-6f;
        for (float s : samples_) top = std::max(top, std::abs(s));
        const float gain = peak / top;
        const auto bytes = static_cast<std::uint32_t>(samples_.size() * 2);
        std::vector<std::uint8_t> out;
        out.reserve(44 + bytes);
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto put16 = [&](std::uint16_t v) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        auto tag = [&](const char* t) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
        };
        tag("RIFF");
        put32(36 + bytes);
        tag("WAVE");
        tag("fmt ");
        put32(16);
        put16(1);  // PCM
        put16(1);  // mono
        put32(static_cast<std::uint32_t>(rate_));
        put32(static_cast<std::uint32_t>(rate_ * 2));
        put16(2);
        put16(16);
        tag("data");
        put32(bytes);
        for (float s : samples_)
            put16(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(std::clamp(s * gain, -1.0f, 1.0f) * 32767))));
        return out;
    }

private:
    int rate_;
    bool loops_;
    std::vector<float> samples_;
};

float Note(int semitonesFromA4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

// Rises in a few milliseconds, then dies away with the time constant `decay`.
float Envelope(float t, float attack, float decay) {
    return std::min(1.0f, t / attack) * std::exp(-t / decay);
}

std::function<float(float)> Bell(float hz, float decay) {
    return [=](float t) {
        return Envelope(t, 0.003f, decay) *
               (std::sin(kTau * hz * t) +
                0.35f * std::sin(kTau * hz * 2.76f * t) * std::exp(-t / (decay * 0.4f)));
    };
}

// A soft square: the first three odd harmonics.
std::function<float(float)> Reed(float hz, float length, float vibrato = 0) {
    return [=](float t) {
        const float f = hz * (1 + vibrato * std::sin(kTau * 6 * t));
        const float phase = kTau * f * t;
        const float tone = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
        const float release = std::clamp((length - t) / 0.05f, 0.0f, 1.0f);
        return std::min(1.0f, t / 0.01f) * release * tone;
    };
}

// A plucked string (Karplus-Strong): a burst of noise through a delay line that smooths it as it goes round.
std::vector<float> Pluck(float hz, int rate, float seconds, std::uint32_t seed) {
    const auto period = static_cast<std::size_t>(static_cast<float>(rate) / hz);
    std::vector<float> line(std::max<std::size_t>(period, 2));
    for (float& v : line) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    std::vector<float> out(static_cast<std::size_t>(seconds * static_cast<float>(rate)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t k = i % line.size(), next = (i + 1) % line.size();
        out[i] = line[k];
        line[k] = 0.497f * (line[k] + line[next]);
    }
    return out;
}

std::vector<std::uint8_t> PickSound() {
    Track t(22050, 0.1f);
    t.Add(0, 0.1f, [](float s) {
        const float hz = 520 + 3600 * s;  // a quick upward sweep
        return Envelope(s, 0.002f, 0.025f) * std::sin(kTau * hz * s);
    });
    return t.Wav(0.5f);
}

std::vector<std::uint8_t> ClearSound() {
    Track t(22050, 0.6f);
    const int notes[] = {19, 22, 27};  // E6, G6, C7
    for (int i = 0; i < 3; ++i)
        t.Add(0.07f * static_cast<float>(i), 0.6f - 0.07f * static_cast<float>(i),
              Bell(Note(notes[i]), 0.16f));
    return t.Wav(0.6f);
}

std::vector<std::uint8_t> WinSound() {
    Track t(22050, 1.6f);
    const int run[] = {3, 7, 10};  // C5, E5, G5
    for (int i = 0; i < 3; ++i) t.Add(0.14f * static_cast<float>(i), 0.3f, Bell(Note(run[i]), 0.12f));
    for (int n : {3, 7, 10, 15}) t.Add(0.45f, 1.15f, Bell(Note(n), 0.4f));
    return t.Wav(0.7f);
}

std::vector<std::uint8_t> LoseSound() {
    Track t(22050, 1.1f);
    const int notes[] = {-2, -3, -4};  // G4, F#4, F4
    for (int i = 0; i < 3; ++i) t.Add(0.24f * static_cast<float>(i), 0.22f, Reed(Note(notes[i]), 0.22f));
    t.Add(0.72f, 0.38f, Reed(Note(-5), 0.38f, 0.012f));  // E4, wavering
    return t.Wav(0.45f);
}

// Eight beats at 100 a minute over A minor, F, C and G: a bass note per two beats and plucked eighths.
std::vector<std::uint8_t> LevelMusic() {
    const int rate = 16000;
    const float beat = 0.6f;
    Track t(rate, 8 * beat, true);
    const int bass[] = {-24, -28, -21, -26};                                   // A2, F2, C3, G2
    const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}};  // Am, F, C, G around A4
    std::uint32_t seed = 7;
    for (int bar = 0; bar < 4; ++bar) {
        const float at = static_cast<float>(bar) * 2 * beat;
        t.Add(at, 2 * beat, [hz = Note(bass[bar])](float s) {
            return 0.9f * Envelope(s, 0.01f, 0.5f) * std::sin(kTau * hz * s);
        });
        for (int e = 0; e < 4; ++e) {
            const int n = chords[bar][e % 3] + (e == 3 ? 12 : 0);
            auto string = std::make_shared<std::vector<float>>(Pluck(Note(n), rate, 0.9f, seed += 7919));
            t.Add(at + static_cast<float>(e) * beat * 0.5f, 0.9f, [string, rate](float s) {
                const auto k = static_cast<std::size_t>(s * static_cast<float>(rate));
                return k < string->size() ? 0.45f * (*string)[k] : 0.0f;
            });
        }
    }
    return t.Wav(0.5f);
}

struct Entry {
    const char* name;
    std::vector<std::uint8_t> (*make)();
};

constexpr Entry kEntries[] = {
    {"pick.wav", PickSound}, {"clear.wav", ClearSound},     {"win.wav", WinSound},
    {"lose.wav", LoseSound}, {"level_bgm.wav", LevelMusic},
};

}  // namespace

std::vector<std::string> SoundNames() {
    std::vector<std::string> names;
    for (const Entry& e : kEntries) names.push_back(e.name);
    return names;
}

std::optional<std::vector<std::uint8_t>> SoundWav(std::string_view name) {
    for (const Entry& e : kEntries)
        if (name == e.name) return e.make();
    return std::nullopt;
}

}  // namespace demo
