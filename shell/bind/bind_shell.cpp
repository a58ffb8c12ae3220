/*
 * Joins the shell's script bindings into one call, engine UI types first and then module by
 * module, with the boot component last.
 */
#include "shell/bind/bind_shell.h"

#include "engine/ui/bind/bind_ui.h"
#include "shell/assets/bind/bind_assets.h"
#include "shell/audio/bind/bind_audio.h"
#include "shell/boot/bind/bind_boot.h"
#include "shell/devices/bind/bind_devices.h"
#include "shell/diag/bind/bind_diag.h"
#include "shell/input/bind/bind_input.h"
#include "shell/level/bind/bind_level.h"
#include "shell/net/bind/bind_net.h"
#include "shell/script/bind/bind_script.h"
#include "shell/ui/bind/bind_presentation.h"
#include "shell/ui/bind/bind_ui.h"

void RegisterShellBindings() {
    engine::lua::RegisterEngineUi();
    RegisterShellScript();
    RegisterShellDevices();
    RegisterShellAudio();
    RegisterShellNet();
    RegisterShellAssets();
    RegisterShellDiag();
    RegisterShellInput();
    RegisterShellLevel();
    RegisterShellUi();
    RegisterShellPresentation();
    // The boot's registration calls those for devices, audio, net and input again, so they must
    // stay repeatable.
    RegisterShellBoot();
}
