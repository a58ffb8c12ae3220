// The OpenAL objects behind the engine's audio, shared by the device, clips and sources so that the
// context outlives every buffer and source made in it, whatever order their owners go in. Internal to
// engine/audio: nothing outside this folder includes an OpenAL header.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>

namespace engine::audio_detail {

class AlContext {
public:
    AlContext(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    ~AlContext();
    AlContext(const AlContext&) = delete;
    AlContext& operator=(const AlContext&) = delete;

    // Every AL call of a clip or source goes through here first: with two devices open in one
    // process, an id of one context would otherwise name an object of the other.
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }
    ALCdevice* device() const { return device_; }

private:
    ALCdevice* device_;
    ALCcontext* context_;
};

// One clip's samples uploaded to one context.
class AlBuffer {
public:
    AlBuffer(std::shared_ptr<AlContext> ctx, ALuint id) : ctx_(std::move(ctx)), id_(id) {}
    ~AlBuffer();
    AlBuffer(const AlBuffer&) = delete;
    AlBuffer& operator=(const AlBuffer&) = delete;

    ALuint id() const { return id_; }
    const std::shared_ptr<AlContext>& context() const { return ctx_; }

private:
    std::shared_ptr<AlContext> ctx_;
    ALuint id_;
};

}  // namespace engine::audio_detail
