// The desktop road to a VM: the app starts OpenJDK in-process with the host's jar on the class path.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/java/java.h"
#include "engine/java/jni_bridge.h"

namespace engine::java {

namespace {
std::mutex g_createMu;
std::string g_classPath;
}  // namespace

void CreateDesktopJvm(const JvmOptions& options) {
    std::lock_guard lock(g_createMu);
    if (detail::Vm()) {
        if (options.classPath == g_classPath) return;
        throw JavaException("a Java VM already runs in this process with another class path", "");
    }
    jsize existing = 0;
    if (JNI_GetCreatedJavaVMs(nullptr, 0, &existing) == JNI_OK && existing > 0)
        throw JavaException("a Java VM was created in this process outside the bridge", "");

    std::vector<std::string> texts = {
        "-Djava.class.path=" + options.classPath,
        // The VM keeps its hands off the process's signals (SIGINT, SIGTERM...): the app owns them.
        "-Xrs",
        "-Xmx" + std::to_string(options.maxHeapMb) + "m",
    };
    texts.insert(texts.end(), options.extra.begin(), options.extra.end());
    std::vector<JavaVMOption> vmOptions;
    for (auto& t : texts) vmOptions.push_back(JavaVMOption{t.data(), nullptr});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jint r = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
    if (r != JNI_OK) throw JavaException("cannot create the Java VM (code " + std::to_string(r) + ")", "");
    detail::InstallBridge(vm, env);
    g_classPath = options.classPath;
    log::Info("Java VM started");
}

}  // namespace engine::java
