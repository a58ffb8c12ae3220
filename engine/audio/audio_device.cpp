/*
 * Opens one OpenAL Soft output and keeps its context for the sources to share. The constructor
 * takes one of two paths, a loopback device asked for directly or an ordinary device steered by a
 * configuration file and environment variables, and both meet where the context is created. If no
 * device or context can be had, ctx_ stays null: DeviceName, SetPaused and Poll then return at
 * once, while RenderSamples throws.
 */
#include "engine/audio/audio_device.h"

#include <AL/alext.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/audio/al_context.h"
#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// These names go into the configuration file, ALSOFT_DRIVERS and the mismatch warning. System and
// Loopback never get that far, so the empty string is not written anywhere.
const char* DriverName(AudioDevice::Output o) {
    switch (o) {
        case AudioDevice::Output::Null:
            return "null";
        case AudioDevice::Output::WaveFile:
            return "wave";
        case AudioDevice::Output::System:
        case AudioDevice::Output::Loopback:
            break;
    }
    return "";
}

// What OpenAL Soft calls the device of each backend it is told to use.
const char* ExpectedDeviceName(AudioDevice::Output o) {
    switch (o) {
        case AudioDevice::Output::Null:
            return "No Output";
        case AudioDevice::Output::WaveFile:
            return "Wave File Writer";
        case AudioDevice::Output::System:
        case AudioDevice::Output::Loopback:
            break;
    }
    // Null makes the constructor skip the name check: what the system picks has no name known
    // beforehand.
    return nullptr;
}

// A device of the loopback extension, checked to render `channels` channels of 32-bit float at
// `frequency`; null (logged) when OpenAL Soft cannot. `attributes` receive the format for the context.
ALCdevice* OpenLoopbackDevice(int frequency, int channels, std::vector<ALCint>& attributes) {
    // Extension functions are looked up by name at run time. The null device is needed here
    // because no device exists yet.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !open) {
        log::Error("Audio: OpenAL Soft offers no loopback device");
        return nullptr;
    }
    ALCdevice* device = open(nullptr);
    if (!device) {
        log::Error("Audio: the loopback device could not be opened");
        return nullptr;
    }
    const ALCenum layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(device, "alcIsRenderFormatSupportedSOFT"));
    // Only an opened device can be asked about a format, so a refusal has to close it again before
    // returning.
    if (!supported || !supported(device, frequency, layout, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        log::Error("Audio: the loopback device cannot render " + std::to_string(channels) + " channels at " +
                   std::to_string(frequency) + " Hz");
        return nullptr;
    }
    // Pairs of key and value, ended by a single 0. Stereo at 48000 Hz gives seven entries, the
    // last two being 48000 and 0.
    attributes = {
        ALC_FORMAT_CHANNELS_SOFT, layout, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, frequency, 0};
    return device;
}

}  // namespace

AudioDevice::AudioDevice(Options options) {
    ALCdevice* device = nullptr;
    std::vector<ALCint> attributes;
    if (options.output == Output::Loopback) {
        // Unusable values fall back instead of failing: a frequency of 0 or -1 becomes 44100, and
        // a channel count of 0 or 6 becomes 2.
        const int frequency = options.frequency > 0 ? options.frequency : 44100;
        const int channels = options.channels == 1 ? 1 : 2;
        device = OpenLoopbackDevice(frequency, channels, attributes);
        if (!device) return;
        loopbackChannels_ = channels;
    } else {
        // The system output writes no file, so OpenAL Soft keeps to the user's own configuration.
        if (options.output != Output::System) {
            // A failure here does not stop the opening. WriteConfig sets the environment last, so
            // OpenAL Soft then sees it unchanged, and the name check further down reports a device
            // other than the one asked for.
            try {
                WriteConfig(options);
            } catch (const std::exception& e) {
                log::Error(std::string("Audio: cannot write the OpenAL Soft configuration: ") + e.what());
            }
        }
        // A null name asks for the default device, which OpenAL Soft chooses from its
        // configuration; the environment variables must be set before this call.
        device = alcOpenDevice(nullptr);
        // The configuration has been read by now (once per process); the file is not needed again.
        if (!configDir_.empty()) {
            // With an error_code, a directory that cannot be deleted is ignored instead of
            // throwing out of the constructor.
            std::error_code ec;
            fs::remove_all(configDir_, ec);
        }
        if (!device) {
            log::Error("Audio: no output device could be opened; the game runs without sound");
            return;
        }
    }
    // Only the loopback path fills the attributes; an ordinary device gets none and keeps the rate
    // and layout of its configuration.
    ALCcontext* context = alcCreateContext(device, attributes.empty() ? nullptr : attributes.data());
    if (!context || !alcMakeContextCurrent(context)) {
        // The context goes before its device, because OpenAL will not close a device that still
        // has one. The channel count returns to 0 so that channels() does not describe a device
        // that is closed.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        loopbackChannels_ = 0;
        log::Error("Audio: the output device gave no usable context; the game runs without sound");
        return;
    }
    ctx_ = std::make_shared<audio_detail::AlContext>(device, context);
    canTellLoss_ = alcIsExtensionPresent(device, "ALC_EXT_disconnect");
    // For example, if the first device of the process was the wave writer and this one asks for
    // Null, the name is still "Wave File Writer" instead of "No Output", and the warning tells
    // why.
    if (const char* expected = ExpectedDeviceName(options.output); expected && DeviceName() != expected)
        log::Warning("Audio: asked for the " + std::string(DriverName(options.output)) +
                     " output but got \"" + DeviceName() +
                     "\": OpenAL Soft keeps the configuration of the first device of a process");
    log::Info("Audio: opened \"" + DeviceName() + "\"");
}

AudioDevice::~AudioDevice() {
    // Sources and clip buffers that are still alive hold the context; it closes with the last of them.
    ctx_.reset();
}

AudioDevice* AudioDevice::Current() {
    return SingleInstance<AudioDevice>::Current();
}

void AudioDevice::WriteConfig(const Options& options) {
    // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards holds
    // the real path.
    std::string tmpl = (fs::temp_directory_path() / "vok-alsoft-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    // Stored before anything else can throw, so that the constructor removes the directory even
    // when writing the file fails.
    configDir_ = tmpl;
    fs::path conf = configDir_ / "alsoft.conf";
    std::ofstream out(conf);
    out << "[general]\ndrivers=" << DriverName(options.output) << "\n";
    // A setting left at 0 writes no line and so keeps the backend's own value; the options from
    // Silent() produce just the section header and "drivers=null".
    if (options.frequency > 0) out << "frequency=" << options.frequency << "\n";
    if (options.channels == 1) out << "channels=mono\n";
    if (options.channels == 2) out << "channels=stereo\n";
    if (options.int16Samples) out << "sample-type=int16\n";
    if (options.output == Output::WaveFile) {
        // The wave backend resolves the name itself; an absolute path keeps it from depending on the
        // working directory.
        out << "[wave]\nfile=" << fs::absolute(options.waveFile).string() << "\n";
    }
    // Closing flushes the buffered text, so a full disk shows up in the stream state tested next.
    out.close();
    if (!out) throw std::runtime_error("writing " + conf.string() + " failed");
    // The driver list from the environment would override the file's; the output asked for wins.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    // Both variables belong to the whole process and outlast this device. The final 1 replaces a
    // value that is already set.
    setenv("ALSOFT_DRIVERS", DriverName(options.output), 1);
}

std::string AudioDevice::DeviceName() const {
    if (!ctx_) return {};
    // OpenAL Soft answers the plain device specifier with its own name; the "all devices" one names
    // the device that was really opened.
    const ALCchar* name = alcGetString(ctx_->device(), ALC_ALL_DEVICES_SPECIFIER);
    // A std::string must not be built from a null pointer, so a failed query gives an empty name.
    return name ? name : "";
}

void AudioDevice::RenderSamples(std::span<float> out) {
    if (!ctx_ || !loopbackChannels_)
        throw std::logic_error("RenderSamples needs an open loopback audio device");
    const auto channels = static_cast<std::size_t>(loopbackChannels_);
    // With two channels, 1470 floats are 735 frames and pass; 735 floats leave a remainder of 1
    // and throw.
    if (out.size() % channels != 0)
        throw std::logic_error("RenderSamples: " + std::to_string(out.size()) +
                               " samples are not whole frames of " + std::to_string(channels) + " channels");
    ALCdevice* device = ctx_->device();
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
    if (!render) throw std::logic_error("RenderSamples: OpenAL Soft has no alcRenderSamplesSOFT");
    // OpenAL Soft counts in frames, not in floats, hence the division.
    render(device, out.data(), static_cast<ALCsizei>(out.size() / channels));
}

void AudioDevice::SetPaused(bool paused) {
    if (!ctx_ || paused == paused_) return;
    ALCdevice* device = ctx_->device();
    // Without the extension paused_ keeps its old value, so it does not claim a pause that never
    // happened.
    if (!alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) return;
    if (paused) {
        auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
        if (pause) pause(device);
    } else {
        auto resume =
            reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
        if (resume) resume(device);
    }
    paused_ = paused;
}

// Once lost_ is set, the early return keeps the error from being logged at each poll. ctx_ is
// kept, so IsOpen() still answers true after a loss.
void AudioDevice::Poll() {
    if (!ctx_ || lost_ || !canTellLoss_) return;
    ALCdevice* device = ctx_->device();
    // Starts as connected, so a query that writes nothing is not taken for a loss.
    ALCint connected = 1;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    if (!connected) {
        lost_ = true;
        log::Error("Audio: the output device \"" + DeviceName() + "\" went away; sound is off");
    }
}

}  // namespace engine
