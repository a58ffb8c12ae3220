// The audio output: one OpenAL Soft device and context, plugged into the engine's frame as a
// subsystem. Headless runs pick the null output (silent) or the wave-file output (a WAV file that
// tests read back) through a configuration file written for OpenAL Soft.
#pragma once

#include <filesystem>
#include <memory>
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
};

struct AudioDeviceOptions {
    AudioOutput output = AudioOutput::System;
    std::filesystem::path waveFile;  // WaveFile only
    int frequency = 0;               // output rate in Hz; 0 keeps the backend's own
    int channels = 0;                // 1 or 2; 0 keeps the backend's own
    bool int16Samples = false;       // 16-bit integer output instead of the default 32-bit float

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
};

class AudioDevice final : public Subsystem {
public:
    using Output = AudioOutput;
    using Options = AudioDeviceOptions;

    // Opens the output and makes its context current. OpenAL Soft reads its configuration once per
    // process, so the output settings of the first device opened in a process hold for every later
    // one. A device that cannot be opened is logged at error level and the device stays closed:
    // sources then play nothing, and the game runs on without sound.
    explicit AudioDevice(Options options = Options());
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The live device (one at a time: engine/core/single_instance.h), or null. Sources made while
    // there is none, or while it is closed, stay silent.
    static AudioDevice* Current();

    bool IsOpen() const { return ctx_ != nullptr; }
    // The backend's name for the opened device ("No Output", "Wave File Writer", ...).
    std::string DeviceName() const;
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
};

}  // namespace engine
