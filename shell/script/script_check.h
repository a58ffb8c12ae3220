// Compiles the .lua files of a development folder without running them, so that a change with a syntax
// error can be refused before the scripts running now are torn down for it.
#pragma once

#include <string>
#include <vector>

// Every .lua file below `folder` (subfolders included, in path order) compiled on its own. Returns one
// problem per file that does not compile, as Lua words it: "path:line: message", the path relative to
// the folder. A file that cannot be read is a problem too. Empty when everything compiles.
std::vector<std::string> CheckScriptFolder(const std::string& folder);
