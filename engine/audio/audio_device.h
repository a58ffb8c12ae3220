// The audio output: one OpenAL Soft device and context, plugged into the engine's frame as a
// subsystem. Headless runs pick the null output (silent) or the wave-file output (a WAV file) through
// a configuration file written for OpenAL Soft; the loopback output mixes only when asked, so that a
// test renders a second of sound at once and reads the samples.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"

namespace engine {

namespace audio_detail {
class AlContext;
}

enum class AudioOutput {
    System,    // whatever OpenAL Soft picks from the system's configuration
    Null,      // mixes and discards: sources play and end in real time, silently
    WaveFile,  // mixes into `waveFile`, in real time; the file is complete once the device is closed
    Loopback,  // mixes nothing by itself: RenderSamples mixes the next samples into the caller's buffer
};

struct AudioDeviceOptions {
    AudioOutput output = AudioOutput::System;
    std::filesystem::path waveFile;  // WaveFile only
    int frequency = 0;               // output rate in Hz; 0 keeps the backend's own (loopback: 44100)
    int channels = 0;                // 1 or 2; 0 keeps the backend's own (loopback: 2)
    bool int16Samples = false;       // 16-bit integer output instead of the default 32-bit float;
                                     // a loopback device always renders 32-bit float

    static AudioDeviceOptions Silent() {
        AudioDeviceOptions o;
        o.output = AudioOutput::Null;
        return o;
    }
    static AudioDeviceOptions Wave(std::filesystem::path file) {
        AudioDeviceOptions o;
        o.output = AudioOutput::WaveFile;
        o.waveFile = std::move(file);
        return o;
    }
    static AudioDeviceOptions Loopback(int sampleRate, int channels = 2) {
        AudioDeviceOptions o;
        o.output = AudioOutput::Loopback;
        o.frequency = sampleRate;
        o.channels = channels;
        return o;
    }
};

class AudioDevice final : public Subsystem {
public:
    using Output = AudioOutput;
    using Options = AudioDeviceOptions;

    // Opens the output and makes its context current. OpenAL Soft reads its configuration once per
    // process, so the output settings of the first device opened in a process hold for every later
    // one; a loopback device takes its format from the options whatever came before. A device that cannot be
    // opened is logged at error level and the device stays closed: sources then play nothing, and the game
    // runs on without sound.
    explicit AudioDevice(Options options = Options());
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The live device (one at a time: engine/core/single_instance.h), or null. Sources made while
    // there is none, or while it is closed, stay silent.
    static AudioDevice* Current();

    bool IsOpen() const { return ctx_ != nullptr; }
    // The backend's name for the opened device ("No Output", "Wave File Writer", "Loopback", ...).
    std::string DeviceName() const;

    // Loopback only: mixes the next out.size() / channels() frames, interleaved by channel, into `out`,
    // and advances every playing source by as much. Throws std::logic_error on any other device, on a
    // closed one, and for a buffer that does not hold whole frames.
    void RenderSamples(std::span<float> out);
    // The loopback device's channel count (1 or 2); 0 for the other outputs.
    int channels() const { return loopbackChannels_; }
    // Stops and restarts the whole output, for the application going to the background and back.
    void SetPaused(bool paused);

    // Notices a device that went away (unplugged, server gone) and reports it once.
    void Poll() override;

    const std::shared_ptr<audio_detail::AlContext>& context() const { return ctx_; }

private:
    void WriteConfig(const Options& options);

    SingleInstance<AudioDevice> instance_{this, "an audio device"};
    std::shared_ptr<audio_detail::AlContext> ctx_;
    std::filesystem::path configDir_;
    bool paused_ = false;
    bool lost_ = false;
    bool canTellLoss_ = false;
    int loopbackChannels_ = 0;
};

}  // namespace engine
