// Inside the bridge: the VM, the current thread's JNIEnv, and the helpers every call shares. Only
// engine/java's own sources include this (it pulls in jni.h).
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace engine::java::detail {

// Records the VM, finds the player class on this thread (whose class loader can see it) and
// installs the native message entry. Throws JavaException.
void InstallBridge(JavaVM* vm, JNIEnv* env);
JavaVM* Vm();
// The calling thread's environment; attaches the thread as a daemon when the VM does not know it.
JNIEnv* Env();

// Turns a pending Java exception into a JavaException (and clears it); nothing when none is pending.
void ThrowIfPending(JNIEnv* env);
std::string ToUtf8(JNIEnv* env, jstring s);
jstring ToJava(JNIEnv* env, std::string_view utf8);

// Local references made inside are released when it closes, so that a main loop that never returns
// to Java does not pile them up.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, jint capacity = 16);
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

}  // namespace engine::java::detail
