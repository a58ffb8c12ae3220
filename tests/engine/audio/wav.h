// Test helpers for sound: 16-bit tones, WAV files written and read back without any audio library,
// and the two measures the tests check (peak and pitch).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wavtest {

// A sine of `hz` at `amplitude` (0..1 of full scale), the same on every channel.
inline std::vector<std::int16_t> Tone(double hz, double seconds, int rate, int channels, double amplitude) {
    auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
    std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c) out[i * channels + c] = static_cast<std::int16_t>(std::lround(v));
    }
    return out;
}

// A canonical 16-bit PCM WAV file in memory.
inline std::vector<std::byte> Wav16(std::span<const std::int16_t> samples, int rate, int channels) {
    std::vector<std::byte> out;
    auto put = [&](const void* p, std::size_t n) {
        auto b = static_cast<const std::byte*>(p);
        out.insert(out.end(), b, b + n);
    };
    auto u32 = [&](std::uint32_t v) { put(&v, 4); };
    auto u16 = [&](std::uint16_t v) { put(&v, 2); };
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    put("RIFF", 4);
    u32(36 + dataBytes);
    put("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    put("data", 4);
    u32(dataBytes);
    put(samples.data(), dataBytes);
    return out;
}

struct Sound {
    int rate = 0;
    int channels = 0;
    int bits = 0;              // per sample
    std::vector<float> first;  // the first channel, -1..1
};

// Reads 16-bit or 32-bit-float PCM, plain or extensible format. Nothing when the file is not one.
inline std::optional<Sound> ReadWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, &b[at], 2);
        return v;
    };
    auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0)
        return std::nullopt;
    Sound s;
    int format = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::string id(&b[at], 4);
        std::size_t size = u32(at + 4), body = at + 8;
        // A writer that is stopped early may leave the data size unset; the rest of the file is data.
        if (id == "data" && (size == 0 || body + size > b.size())) size = b.size() - body;
        if (body + size > b.size()) return std::nullopt;
        if (id == "fmt ") {
            format = u16(body);
            s.channels = u16(body + 2);
            s.rate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
            s.bits = bits;
            if (format == 0xFFFE && size >= 26) format = u16(body + 24);  // the sub-format's first field
        } else if (id == "data") {
            if (s.channels <= 0) return std::nullopt;
            std::size_t frame = static_cast<std::size_t>(s.channels) * (bits / 8);
            for (std::size_t p = body; p + frame <= body + size; p += frame) {
                if (format == 1 && bits == 16) {
                    std::int16_t v;
                    std::memcpy(&v, &b[p], 2);
                    s.first.push_back(static_cast<float>(v) / 32768.0f);
                } else if (format == 3 && bits == 32) {
                    float v;
                    std::memcpy(&v, &b[p], 4);
                    s.first.push_back(v);
                } else {
                    return std::nullopt;
                }
            }
            return s;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

inline float Peak(std::span<const float> x) {
    float p = 0;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}

// Pitch from rising zero crossings, interpolated between samples.
inline double PitchHz(std::span<const float> x, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

// The bytes of a file, as a bundle hands them over.
inline std::vector<std::byte> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bytes = std::as_bytes(std::span(b));
    return {bytes.begin(), bytes.end()};
}

inline std::vector<float> ToFloat(std::span<const std::int16_t> x, int channels) {
    std::vector<float> out;
    for (std::size_t i = 0; i < x.size(); i += static_cast<std::size_t>(channels))
        out.push_back(static_cast<float>(x[i]) / 32768.0f);
    return out;
}

}  // namespace wavtest
