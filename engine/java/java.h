// The Java call bridge: the one VM of the process, the host's current activity, and calls of Java
// methods by name with string or integer arguments. Strings cross as UTF-16, so any text survives
// the trip (JNI's "modified UTF-8" would not). A Java exception comes back as JavaException with the
// exception's message. JNI stays behind this header.
//
// On a desktop the app creates the VM (CreateDesktopJvm) with the host's jar on the class path; on
// Android (built with VOK_ANDROID) the platform owns the VM and the library picks it up when it is
// loaded. Either way the host's player class VokPlayer is found once, and its native message entry
// is installed, when the VM becomes known.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::java {

// The player class (JNI form): its static field "currentActivity" holds the host's activity, and its
// static native method "sendMessage(String object, String method, String message)" is the host's
// road into the game (see host_messages.h).
inline constexpr const char* kPlayerClass = "vok/host/VokPlayer";

class JavaException : public std::runtime_error {
public:
    JavaException(const std::string& message, std::string javaClass)
        : std::runtime_error(message), javaClass_(std::move(javaClass)) {}
    // The Java class of the exception ("java.lang.IllegalStateException"); empty for failures of the
    // bridge itself (no VM, no such class).
    const std::string& javaClass() const { return javaClass_; }

private:
    std::string javaClass_;
};

using JavaArg = std::variant<std::string, std::int32_t>;

// A Java object held by a global reference; copies share it. Usable from any thread: a thread the VM
// does not know is attached on first use.
class JavaObject {
public:
    JavaObject() = default;
    explicit operator bool() const { return static_cast<bool>(ref_); }

    // Calls the instance method `method` whose parameters are the arguments' types in order (String
    // for text, int for integers) and whose result is String. A null result reads as "".
    std::string CallString(std::string_view method, std::initializer_list<JavaArg> args = {}) const;
    // The same for a method returning void.
    void CallVoid(std::string_view method, std::initializer_list<JavaArg> args = {}) const;
    // The object's class name ("vok.host.DesktopHostActivity").
    std::string ClassName() const;

    struct Ref;
    explicit JavaObject(std::shared_ptr<Ref> ref) : ref_(std::move(ref)) {}

private:
    std::shared_ptr<Ref> ref_;
};

struct JvmOptions {
    JvmOptions(std::string cp = "") : classPath(std::move(cp)) {}
    std::string classPath;           // entries joined by ':'
    int maxHeapMb = 64;              // small: the host side holds little
    std::vector<std::string> extra;  // further VM options, e.g. "-Dkey=value"
};

// Starts the process's VM with `options` (the class path must hold the player class) and installs the
// bridge. A process can hold one VM only: a second call with the same class path returns at once, one
// with another class path throws. Desktop builds only.
void CreateDesktopJvm(const JvmOptions& options);
// Whether a VM is known (created here, or handed over by the platform).
bool HasJvm();

// The object in the player class's static field "currentActivity". Throws JavaException when there
// is no VM or the field is null.
JavaObject CurrentActivity();
// Calls the static method `method` of `className` (dotted or JNI form) with the arguments' types and
// no result, or a String result (CallStaticString; null reads as "").
void CallStaticVoid(std::string_view className, std::string_view method,
                    std::initializer_list<JavaArg> args = {});
std::string CallStaticString(std::string_view className, std::string_view method,
                             std::initializer_list<JavaArg> args = {});

}  // namespace engine::java
