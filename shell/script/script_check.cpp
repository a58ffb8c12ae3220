/*
 * Finds syntax errors in a folder of Lua files by compiling each in a throwaway environment. It
 * gathers and sorts the paths, then hands each file's name and text to two small Lua functions,
 * whose error becomes one entry in the result.
 */
#include "shell/script/script_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/lua/env.h"

namespace fs = std::filesystem;

namespace {

// load() compiles and does not run; "@name" makes Lua name the file in its message ("name:3: ...").
constexpr const char* kChecker = R"lua(
local name
function __vok_check_name(n) name = n end
function __vok_check(source)
  local chunk, err = load(source, "@" .. name, "t")
  if not chunk then error(err, 0) end
end
)lua";

}  // namespace

std::vector<std::string> CheckScriptFolder(const std::string& folder) {
    std::vector<std::string> problems;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        // The type query has its own error code, so one entry that fails it is passed over without
        // ending the walk.
        if (it->is_regular_file(typeEc) && it->path().extension() == ".lua") files.push_back(it->path());
    }
    // A walk that breaks off is itself a problem; the files found before that are still checked.
    if (ec) problems.push_back(folder + ": " + ec.message());
    // Directory iteration has no specified order; sorting keeps the report stable.
    std::sort(files.begin(), files.end());

    // An environment of its own: nothing of the check can touch the scripts' state.
    engine::lua::Env env;
    env.DoString(kChecker, "check");
    auto setName = env.GetFunction<void(const std::string&)>("__vok_check_name");
    auto check = env.GetFunction<void(const std::string&)>("__vok_check");
    for (const fs::path& file : files) {
        const std::string name = file.lexically_relative(folder).generic_string();
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            problems.push_back(name + ": cannot be read");
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        // Must precede check, which reads the name to label its message.
        setName(name);
        try {
            check(text.str());
        } catch (const engine::lua::Error& e) {
            problems.push_back(e.message());
        }
    }
    return problems;
}
