/*
 * Calls Java methods by name and takes in the host's messages. InstallBridge has to succeed first,
 * since Env throws until the VM pointer is stored. A call then fetches the thread's JNIEnv, opens
 * a LocalFrame, derives a signature from its arguments, looks the method up, converts the
 * arguments and invokes it. ThrowIfPending runs after the steps that can raise, because most JNI
 * functions must not be called while a Java exception is pending. Text results are copied into C++
 * strings before the frame releases their references.
 */
#include "engine/java/jni_bridge.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/core/log.h"
#include "engine/java/host_messages.h"
#include "engine/java/java.h"
#include "engine/java/utf16.h"

namespace engine::java {

namespace detail {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};
// Not atomic itself: it is written before g_vm is stored, so a thread that has seen the VM there
// sees this too.
jclass g_player = nullptr;  // global reference, set once with the VM

// Threads the bridge attached are detached when they end, so the VM does not count them for ever.
struct AttachedThread {
    // Stays null on threads the VM already knew, so the destructor leaves those attached.
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local AttachedThread t_attached;

// Turns "java.lang.String" into "java/lang/String"; a name already in JNI form comes back
// unchanged.
std::string JniName(std::string_view className) {
    std::string s(className);
    for (char& c : s)
        if (c == '.') c = '/';
    return s;
}

// Runs on whichever thread the host calls from, so it only queues the message; handlers run later,
// in HostMessageDispatcher::Deliver.
void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring message) {
    try {
        PostHostMessage({ToUtf8(env, object), ToUtf8(env, method), ToUtf8(env, message)});
    } catch (const std::exception& ex) {
        // No C++ exception may unwind into the VM; the host sees a Java one instead.
        if (!env->ExceptionCheck()) {
            // ThrowNew only marks the exception as pending; Java raises it once this function
            // returns. If FindClass fails, its own error is left pending instead.
            jclass re = env->FindClass("java/lang/RuntimeException");
            if (re) env->ThrowNew(re, ex.what());
        }
    }
}

// Describes a throwable without letting a second exception escape.
std::string CallText(JNIEnv* env, jobject obj, jclass cls, const char* method) {
    jmethodID id = env->GetMethodID(cls, method, "()Ljava/lang/String;");
    if (!id) {
        env->ExceptionClear();
        return "";
    }
    auto s = static_cast<jstring>(env->CallObjectMethod(obj, id));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "";
    }
    return ToUtf8(env, s);
}

}  // namespace

// When the push fails, the constructor throws and the destructor does not run, so no frame is
// popped that was never pushed. The pending Java error is cleared first, or it would leak into the
// next JNI call.
LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
    if (env_->PushLocalFrame(capacity) != 0) {
        env_->ExceptionClear();
        throw JavaException("Java VM out of memory for local references", "");
    }
}

JavaVM* Vm() {
    return g_vm.load();
}

JNIEnv* Env() {
    JavaVM* vm = g_vm.load();
    if (!vm) throw JavaException("no Java VM in this process", "");
    JNIEnv* env = nullptr;
    jint r = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (r == JNI_OK) return env;
    // Only a detached thread goes on to be attached; any other code is final.
    if (r != JNI_EDETACHED)
        throw JavaException("Java VM refused this thread (code " + std::to_string(r) + ")", "");
#ifdef __ANDROID__
    r = vm->AttachCurrentThreadAsDaemon(&env, nullptr);
#else
    r = vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr);
#endif
    if (r != JNI_OK) throw JavaException("cannot attach this thread to the Java VM", "");
    // Set only after a successful attach, so that the thread's exit detaches it. Being a daemon,
    // the thread does not hold up the VM's shutdown.
    t_attached.vm = vm;
    return env;
}

void ThrowIfPending(JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    jthrowable t = env->ExceptionOccurred();
    // Cleared before anything else, because the lookups below are not allowed while the exception
    // is pending; t keeps the throwable reachable.
    env->ExceptionClear();
    LocalFrame frame(env, 8);
    jclass tc = env->GetObjectClass(t);
    jclass classClass = env->FindClass("java/lang/Class");
    std::string javaClass = classClass ? CallText(env, tc, classClass, "getName") : "";
    // A failed FindClass leaves an error of its own, which would spoil the next lookup.
    env->ExceptionClear();
    jclass throwable = env->FindClass("java/lang/Throwable");
    std::string message = throwable ? CallText(env, t, throwable, "getMessage") : "";
    env->ExceptionClear();
    // An exception without a message is reported by its class, for example
    // "java.lang.NullPointerException".
    if (message.empty()) message = javaClass.empty() ? "Java exception" : javaClass;
    throw JavaException(message, javaClass);
}

// GetStringRegion copies the UTF-16 units into our own buffer, so there is nothing to release
// afterwards. A null string reads as "".
std::string ToUtf8(JNIEnv* env, jstring s) {
    if (!s) return "";
    jsize n = env->GetStringLength(s);
    std::u16string buf(static_cast<std::size_t>(n), u'\0');
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(buf.data()));
    return Utf16ToUtf8(buf);
}

// The result is a local reference, valid until the caller's LocalFrame closes.
jstring ToJava(JNIEnv* env, std::string_view utf8) {
    std::u16string u = Utf8ToUtf16(utf8);
    jstring s = env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
    ThrowIfPending(env);
    return s;
}

void InstallBridge(JavaVM* vm, JNIEnv* env) {
    static std::mutex mu;
    std::lock_guard lock(mu);
    // Once a VM is recorded, later calls change nothing.
    if (g_vm.load()) return;
    jclass local = env->FindClass(kPlayerClass);
    ThrowIfPending(env);
    static const JNINativeMethod natives[] = {
        {const_cast<char*>("sendMessage"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&NativeSendMessage)},
    };
    if (env->RegisterNatives(local, natives, 1) != 0) ThrowIfPending(env);
    g_player = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    // Stored last: Env and HasJvm see a VM only when the player class is in place, and an install
    // that threw earlier can be tried again.
    g_vm.store(vm);
}

jclass PlayerClass() {
    return g_player;
}

}  // namespace detail

using namespace detail;

namespace {

// Builds the JNI descriptor: a string and an integer with result "V" give
// "(Ljava/lang/String;I)V". JNI matches it exactly, so a Java method taking long or Object in
// those places is not found.
std::string Signature(std::initializer_list<JavaArg> args, const char* result) {
    std::string sig = "(";
    for (auto& a : args) sig += std::holds_alternative<std::string>(a) ? "Ljava/lang/String;" : "I";
    return sig + ")" + result;
}

// Strings become local references, so the caller must have a LocalFrame open; its capacity of
// args.size() + 8 leaves room for one per argument besides the class and result.
std::vector<jvalue> Values(JNIEnv* env, std::initializer_list<JavaArg> args) {
    std::vector<jvalue> out;
    for (auto& a : args) {
        jvalue v{};
        if (auto* s = std::get_if<std::string>(&a))
            v.l = ToJava(env, *s);
        else
            v.i = std::get<std::int32_t>(a);
        out.push_back(v);
    }
    return out;
}

// Both paths return a local reference, so the caller's frame releases it either way and the global
// player reference is untouched.
jclass FindClassFor(JNIEnv* env, std::string_view className) {
    std::string name = JniName(className);
    // FindClass on a thread the platform made may use the wrong class loader (Android); the player
    // class was found when the VM became known.
    if (name == kPlayerClass && PlayerClass()) return static_cast<jclass>(env->NewLocalRef(PlayerClass()));
    jclass cls = env->FindClass(name.c_str());
    ThrowIfPending(env);
    return cls;
}

// A missing method surfaces as a JavaException, so callers can use the returned id unchecked.
jmethodID Method(JNIEnv* env, jclass cls, std::string_view method, const std::string& sig, bool isStatic) {
    std::string name(method);
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, name.c_str(), sig.c_str())
                            : env->GetMethodID(cls, name.c_str(), sig.c_str());
    ThrowIfPending(env);
    return id;
}

}  // namespace

struct JavaObject::Ref {
    jobject obj = nullptr;
    // The last copy of a JavaObject may go away on any thread, so Env may have to attach that
    // thread first. An exception must not leave a destructor.
    ~Ref() {
        try {
            if (obj && Vm()) Env()->DeleteGlobalRef(obj);
        } catch (const std::exception&) {
            // The thread could not be attached; the reference lives as long as the VM.
        }
    }
};

std::string JavaObject::CallString(std::string_view method, std::initializer_list<JavaArg> args) const {
    if (!ref_) throw JavaException("call of " + std::string(method) + " on an empty Java object", "");
    JNIEnv* env = Env();
    LocalFrame frame(env, static_cast<jint>(args.size()) + 8);
    // The object's runtime class is searched, so methods declared only on the concrete activity
    // class are found.
    jclass cls = env->GetObjectClass(ref_->obj);
    jmethodID id = Method(env, cls, method, Signature(args, "Ljava/lang/String;"), false);
    std::vector<jvalue> values = Values(env, args);
    auto result = static_cast<jstring>(env->CallObjectMethodA(ref_->obj, id, values.data()));
    ThrowIfPending(env);
    // The text is copied before the frame's destructor releases result.
    return ToUtf8(env, result);
}

void JavaObject::CallVoid(std::string_view method, std::initializer_list<JavaArg> args) const {
    if (!ref_) throw JavaException("call of " + std::string(method) + " on an empty Java object", "");
    JNIEnv* env = Env();
    LocalFrame frame(env, static_cast<jint>(args.size()) + 8);
    jclass cls = env->GetObjectClass(ref_->obj);
    jmethodID id = Method(env, cls, method, Signature(args, "V"), false);
    std::vector<jvalue> values = Values(env, args);
    env->CallVoidMethodA(ref_->obj, id, values.data());
    ThrowIfPending(env);
}

// Unlike the calls above, an empty object gives "" here instead of throwing. getName is looked up
// on java.lang.Class and invoked on cls, which is itself the receiver.
std::string JavaObject::ClassName() const {
    if (!ref_) return "";
    JNIEnv* env = Env();
    LocalFrame frame(env, 8);
    jclass cls = env->GetObjectClass(ref_->obj);
    jclass classClass = env->FindClass("java/lang/Class");
    ThrowIfPending(env);
    jmethodID getName = Method(env, classClass, "getName", "()Ljava/lang/String;", false);
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, getName));
    ThrowIfPending(env);
    return ToUtf8(env, name);
}

bool HasJvm() {
    return Vm() != nullptr;
}

// Reads the field afresh each time, so an object obtained earlier keeps referring to the activity
// of that moment. Env comes first because it throws while there is no VM, before PlayerClass is
// used.
JavaObject CurrentActivity() {
    JNIEnv* env = Env();
    LocalFrame frame(env, 8);
    jfieldID field = env->GetStaticFieldID(PlayerClass(), "currentActivity", "Ljava/lang/Object;");
    ThrowIfPending(env);
    jobject activity = env->GetStaticObjectField(PlayerClass(), field);
    ThrowIfPending(env);
    if (!activity)
        throw JavaException("the host has no current activity yet (VokPlayer.currentActivity is null)", "");
    auto ref = std::make_shared<JavaObject::Ref>();
    // The local reference ends with the frame; the global one keeps the activity reachable until
    // the last copy of the JavaObject is gone.
    ref->obj = env->NewGlobalRef(activity);
    return JavaObject(std::move(ref));
}

void CallStaticVoid(std::string_view className, std::string_view method,
                    std::initializer_list<JavaArg> args) {
    JNIEnv* env = Env();
    LocalFrame frame(env, static_cast<jint>(args.size()) + 8);
    jclass cls = FindClassFor(env, className);
    jmethodID id = Method(env, cls, method, Signature(args, "V"), true);
    std::vector<jvalue> values = Values(env, args);
    env->CallStaticVoidMethodA(cls, id, values.data());
    ThrowIfPending(env);
}

std::string CallStaticString(std::string_view className, std::string_view method,
                             std::initializer_list<JavaArg> args) {
    JNIEnv* env = Env();
    LocalFrame frame(env, static_cast<jint>(args.size()) + 8);
    jclass cls = FindClassFor(env, className);
    jmethodID id = Method(env, cls, method, Signature(args, "Ljava/lang/String;"), true);
    std::vector<jvalue> values = Values(env, args);
    auto result = static_cast<jstring>(env->CallStaticObjectMethodA(cls, id, values.data()));
    ThrowIfPending(env);
    return ToUtf8(env, result);
}

}  // namespace engine::java
