// Reporting of exceptions that the engine's dispatcher catches: every moment, callback and timed
// sequence runs under a guard, and what escapes is written to the log at error level with its type
// and message, after which the next call runs as usual.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace engine {

// The demangled dynamic type of the exception and its message, as "Type: message".
std::string DescribeException(const std::exception_ptr& e);

// Logs the exception at error level as "<where>: <Type>: <message>".
void ReportException(std::string_view where, const std::exception_ptr& e);

// Runs fn; an exception that escapes it is reported under `where` and swallowed.
template <class Fn>
void Guarded(std::string_view where, Fn&& fn) noexcept {
    try {
        fn();
    } catch (...) {
        ReportException(where, std::current_exception());
    }
}

}  // namespace engine
