// The one exception type of engine/audio: a clip that cannot be decoded.
#pragma once

#include <stdexcept>

namespace engine {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
