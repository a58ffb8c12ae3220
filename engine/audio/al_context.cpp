/*
 * Releases OpenAL objects in the order they depend on each other: current context, context, then
 * device.
 */
#include "engine/audio/al_context.h"

namespace engine::audio_detail {

AlContext::~AlContext() {
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

AlBuffer::~AlBuffer() {
    ctx_->MakeCurrent();
    alDeleteBuffers(1, &id_);
}

}  // namespace engine::audio_detail
