// The Android road to a VM: the platform owns it and hands it over when it loads the game's library.
// The player class is looked up here, in JNI_OnLoad, because only then does FindClass use the app's
// class loader; later calls on native threads would not see the app's classes.
#include "engine/core/log.h"
#include "engine/java/java.h"
#include "engine/java/jni_bridge.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    try {
        engine::java::detail::InstallBridge(vm, env);
    } catch (const std::exception& ex) {
        engine::log::Error(std::string("Java bridge: ") + ex.what());
        return JNI_ERR;
    }
    return JNI_VERSION_1_6;
}

namespace engine::java {

void CreateDesktopJvm(const JvmOptions&) {
    throw JavaException("on Android the platform owns the Java VM", "");
}

}  // namespace engine::java
