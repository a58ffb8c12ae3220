// The desktop road to a VM: the app starts OpenJDK in-process with the host's jar on the class path.
// The VM's library is opened only here, when a run asks for the desktop test host: linked into the
// executable, it would be loaded and relocated at every start, simulated host or not.
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/java/java.h"
#include "engine/java/jni_bridge.h"

#ifndef VOK_JVM_LIBRARY
#error "VOK_JVM_LIBRARY must name the JDK's libjvm (set by engine/java/CMakeLists.txt)"
#endif

namespace engine::java {

namespace {

std::mutex g_createMu;
std::string g_classPath;

using CreateJavaVMFn = jint (*)(JavaVM**, void**, void*);
using GetCreatedJavaVMsFn = jint (*)(JavaVM**, jsize, jsize*);

struct JvmLibrary {
    CreateJavaVMFn create = nullptr;
    GetCreatedJavaVMsFn created = nullptr;
};

// Opens the JDK's libjvm once; it stays loaded for the rest of the process, as a VM cannot be
// unloaded. Global, as the JDK's launcher opens it: the JDK's own libraries bind to its symbols.
const JvmLibrary& OpenJvmLibrary() {
    static JvmLibrary lib;
    if (lib.create) return lib;
    void* handle = dlopen(VOK_JVM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* why = dlerror();
        throw JavaException(std::string("cannot load the Java VM library: ") + (why ? why : VOK_JVM_LIBRARY),
                            "");
    }
    auto create = reinterpret_cast<CreateJavaVMFn>(dlsym(handle, "JNI_CreateJavaVM"));
    auto created = reinterpret_cast<GetCreatedJavaVMsFn>(dlsym(handle, "JNI_GetCreatedJavaVMs"));
    if (!create || !created)
        throw JavaException(
            std::string(VOK_JVM_LIBRARY) + " has no JNI_CreateJavaVM or JNI_GetCreatedJavaVMs", "");
    lib.created = created;
    lib.create = create;
    return lib;
}

}  // namespace

void CreateDesktopJvm(const JvmOptions& options) {
    std::lock_guard lock(g_createMu);
    if (detail::Vm()) {
        if (options.classPath == g_classPath) return;
        throw JavaException("a Java VM already runs in this process with another class path", "");
    }
    const JvmLibrary& jvm = OpenJvmLibrary();
    jsize existing = 0;
    if (jvm.created(nullptr, 0, &existing) == JNI_OK && existing > 0)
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
    jint r = jvm.create(&vm, reinterpret_cast<void**>(&env), &args);
    if (r != JNI_OK) throw JavaException("cannot create the Java VM (code " + std::to_string(r) + ")", "");
    detail::InstallBridge(vm, env);
    g_classPath = options.classPath;
    log::Info("Java VM started");
}

}  // namespace engine::java
