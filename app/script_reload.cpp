/*
 * Polls the script folder and reboots the scripts once its .lua files have stopped changing. Each
 * look compares a map of path, write time and size with the last one in seen_; changed_ carries a
 * found change to a later look, and requested_ skips that wait. A compile check stands between
 * either trigger and the reboot.
 */
#include "app/script_reload.h"

#include <system_error>
#include <vector>

#include "app/start_scene.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "shell/boot/launcher.h"
#include "shell/boot/task.h"
#include "shell/script/script_check.h"

namespace fs = std::filesystem;

// options_ is declared before seen_, so the first Scan already has its folder.
ScriptReload::ScriptReload(Options options) : options_(std::move(options)), seen_(Scan()) {}

ScriptReload::FolderStamp ScriptReload::Scan() const {
    FolderStamp stamp;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(options_.folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc) || it->path().extension() != ".lua") continue;
        Stamp s;
        s.written = it->last_write_time(fileEc);
        s.size = it->file_size(fileEc);
        stamp.emplace(it->path().generic_string(), s);
    }
    return stamp;
}

bool ScriptReload::Poll(engine::Engine& e, Launcher* boot) {
    const auto now = std::chrono::steady_clock::now();
    bool settled = false;
    if (now >= nextLook_) {
        nextLook_ = now + options_.interval;
        FolderStamp stamp = Scan();
        if (stamp != seen_) {
            seen_ = std::move(stamp);
            changed_ = true;  // acted on once a look finds no further change
        } else {
            // If the look at 250 ms finds a change and the one at 500 ms finds no more, the change
            // has settled.
            settled = changed_;
        }
    }
    if (!settled && !requested_) return false;
    // Before the takeover there is nothing to reboot: the boot will load the files as they are then.
    if (!boot || !boot->parallelTask().isComplete) return false;
    const bool asked = requested_;
    // Cleared before the compile check, so refused files are not checked again at each Poll. A
    // change that waits for the boot stays set, since that return comes earlier.
    changed_ = requested_ = false;

    const std::vector<std::string> problems = CheckScriptFolder(options_.folder);
    if (!problems.empty()) {
        ++refusals_;
        for (const std::string& problem : problems)
            engine::log::Error("scripts not rebooted: " + problem + " (the scripts running now go on)");
        return false;
    }
    engine::log::Info(asked ? "rebooting the scripts, as asked" : "the scripts changed: rebooting them");
    if (options_.beforeReboot) options_.beforeReboot();
    boot->RebootScripts([&] { RebuildStartScene(e, *boot); });
    ++reboots_;
    return true;
}
