// Errors crossing between Lua and C++. A Lua error reaching C++ code (a failed chunk, an error inside
// a script callback) becomes lua::Error; a C++ exception reaching a script becomes a Lua error whose
// text starts with kHostErrorPrefix.
#pragma once

#include <stdexcept>
#include <string>

namespace engine::lua {

// What a script sees in front of the message of a C++ exception thrown during a host call.
inline constexpr const char* kHostErrorPrefix = "host error: ";

class Error : public std::runtime_error {
public:
    explicit Error(std::string message, std::string traceback = {})
        : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
          message_(std::move(message)),
          traceback_(std::move(traceback)) {}

    // The Lua error message alone.
    const std::string& message() const { return message_; }
    // The Lua stack at the point of the error, as the debug library prints it (may be empty).
    const std::string& traceback() const { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

}  // namespace engine::lua
