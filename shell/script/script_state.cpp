// The scripts' state as canonical text (LuaScriptMgr::ScriptStateText), written in Lua itself: it walks
// what the scripts can reach, which the host has no other view of.
#include "shell/script/lua_script_mgr.h"

namespace {

// Run before the entry module: what exists then is the runtime's and the host's, not the scripts'.
constexpr const char* kBaseline = R"lua(
local r = debug.getregistry()
local globals, loaded = {}, {}
for k in next, _G do globals[k] = true end
for k in next, package.loaded do loaded[k] = true end
r["vok.baseline"] = { globals = globals, loaded = loaded }
)lua";

// Every global and loaded module the scripts added, in sorted order, tables walked to their leaves;
// functions, threads and host objects appear as their kind only (their addresses differ between two
// runs). Then what the scripts' hook returns.
constexpr const char* kStateText = R"lua(
local base = debug.getregistry()["vok.baseline"] or { globals = {}, loaded = {} }
local out, seen = {}, {}
local function emit(s) out[#out + 1] = s end
local function scalar(v)
  local t = type(v)
  if t == "string" then return string.format("%q", v) end
  if t == "number" then
    if math.type(v) == "integer" then return string.format("%d", v) end
    return string.format("%.17g", v)
  end
  if t == "boolean" or t == "nil" then return tostring(v) end
  return t
end
local function before(a, b)
  local ta, tb = type(a), type(b)
  if ta ~= tb then return ta < tb end
  if ta == "boolean" then return (not a) and b end
  return a < b
end
local function sortedKeys(t, skip)
  local keys = {}
  for k in next, t do
    local tk = type(k)
    if (tk == "string" or tk == "number" or tk == "boolean") and not (skip and skip[k]) then
      keys[#keys + 1] = k
    end
  end
  table.sort(keys, before)
  return keys
end
local function walk(name, v, depth)
  if type(v) ~= "table" then emit(name .. " = " .. scalar(v)) return end
  if seen[v] then emit(name .. " = <" .. seen[v] .. ">") return end
  seen[v] = name
  if depth > 32 then emit(name .. " = {...}") return end
  local keys = sortedKeys(v)
  emit(name .. " = {" .. #keys .. "}")
  for _, k in ipairs(keys) do walk(name .. "[" .. scalar(k) .. "]", rawget(v, k), depth + 1) end
end
local skipGlobals = setmetatable({ __vok_state_text = true }, { __index = base.globals })
for _, k in ipairs(sortedKeys(_G, skipGlobals)) do walk("G." .. tostring(k), rawget(_G, k), 0) end
for _, k in ipairs(sortedKeys(package.loaded, base.loaded)) do
  walk("M." .. tostring(k), package.loaded[k], 0)
end
local hook = rawget(_G, "gameStateDigest")
if type(hook) == "function" then
  local ok, r = pcall(hook)
  if ok then walk("gameStateDigest()", r, 0) else emit("gameStateDigest() failed: " .. tostring(r)) end
end
__vok_state_text = table.concat(out, "\n")
)lua";

}  // namespace

void LuaScriptMgr::MarkScriptBaseline() {
    DoString(kBaseline, "baseline");
}

std::string LuaScriptMgr::ScriptStateText() {
    DoString(kStateText, "state");
    std::string text = GetFromLua<std::string>("__vok_state_text");
    DoString("__vok_state_text = nil", "state");
    return text;
}
