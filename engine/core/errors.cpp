/*
 * Turns exceptions into log lines of the form "where: type: message", and runs queued main-thread
 * callbacks through the same guard.
 */
#include "engine/core/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"

namespace engine {
namespace {

std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    // Falls back to the raw name if demangling fails. The buffer comes from malloc, hence the free
    // deleter.
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

std::string DescribeException(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return Demangle(typeid(ex).name()) + ": " + ex.what();
    } catch (...) {
        // Something not derived from std::exception has no what(), so only its type can be told.
        std::type_info* t = abi::__cxa_current_exception_type();
        return (t ? Demangle(t->name()) : std::string("unknown exception")) + ": (no message)";
    }
}

void ReportException(std::string_view where, const std::exception_ptr& e) {
    std::string text(where);
    text += ": ";
    text += DescribeException(e);
    log::Error(text);
}

void MainThreadQueue::RunGuarded(std::function<void()>& fn) {
    Guarded("completion callback", fn);
}

}  // namespace engine
