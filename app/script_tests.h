// `vok --test PATH`: boots the game headless as a run of the same options would (the start scene, the
// host, the game server and the content), then runs the Lua tests at PATH in it (ScriptTestSuite).
// The game's entry module is not started, so no game flow runs under the tests; the report goes to
// `out`, its last line "N passed, N failed".
#pragma once

#include <iosfwd>

struct AppOptions;

// Returns the exit code: 0 when no test failed. Throws what App throws for options or a configuration
// it cannot use, and std::runtime_error when there is no test folder or file at the path.
int RunScriptTests(const AppOptions& options, std::ostream& out);
