#!/usr/bin/env python3
"""Instructions per call of each bench_lua (or bench_script_api) benchmark, from one callgrind run.

Wall-clock ratios move with the load of the machine; instruction counts do not. Run every
benchmark in one process (one Lua hash seed for all, so table lookups cost the same) with callers
kept apart, then read the profile:

    valgrind --tool=callgrind --separate-callers=3 --callgrind-out-file=lua.cg \\
        <build>/bench/lua/bench_lua --benchmark_min_time=0.5
    bench/lua/instructions.py lua.cg

The construction benchmarks need that many iterations for their collections to average out. Lua
seeds its string hashes per run, so lookups by name move by a few instructions from run to run:
compare ratios, or medians of a few runs.

Lua-loop benchmarks count the lua_pcall that RunLuaLoop makes for them, and the environment's tick
after it for those that run frames, divided by the calls in the loop (kCalls); ACTION_FLOAT ones count what one host call costs: the std::function call for
the binding, the API calls of the loop body for the raw variants, plus the loop's own instructions
(in which the few of the one-time setup vanish). Lua setup is left out of both.
"""

import collections
import re
import sys

K_CALLS = 1000

RATIOS = [
    ("MemberCall_Binding", "MemberCall_CApi"),
    ("FreeCall_Binding", "FreeCall_CApi"),
    ("FreeCall_Binding", "FreeCall_CApiInTable"),
    ("FreeCall_Binding", "FreeCall_CApiStrict"),
    ("FreeCall_BindingFnPtr", "FreeCall_CApiStrict"),
    ("Property_Binding", "Property_CApi"),
    ("Construct_Binding", "Construct_CApi"),
    ("ActionFloat_Binding", "ActionFloat_RawPcall"),
    ("ActionFloat_Binding", "ActionFloat_RawPcallHandlerCheck"),
    # bench_script_api, profiled the same way
    ("LevelObjState_Binding", "LevelObjState_CApi"),
    ("LevelGenFields_Binding", "LevelGenFields_CApi"),
    ("PlayEffect_Binding", "PlayEffect_CApi"),
    ("LogInfo_Binding", "LogInfo_CApi"),
    ("Position_Binding", "Position_CApi"),
    ("ByName_Field", "Prebuilt_Field"),
    ("ByName_Miss", "Prebuilt_Field"),
]


def read_profile(path):
    """(caller, callee) -> [number of calls, inclusive Ir], and function -> its own Ir."""
    names = {}

    def name(token):
        m = re.match(r"\((\d+)\)(?: (.*))?", token)
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names[m.group(1)]

    calls = collections.defaultdict(lambda: [0, 0])
    own = collections.defaultdict(int)
    fn = callee = pending = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                fn = name(line[3:])
            elif line.startswith("cfn="):
                callee = name(line[4:])
            elif line.startswith("calls="):
                pending = int(line[6:].split()[0])
            elif pending is not None and line and (line[0].isdigit() or line[0] in "+-*"):
                entry = calls[(fn, callee)]
                entry[0] += pending
                entry[1] += int(line.split()[1])
                pending = None
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                own[fn] += int(line.split()[1])
    return calls, own


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    calls, own = read_profile(sys.argv[1])
    per_call = {}
    loop = re.compile(r"^\(anonymous namespace\)::RunLuaLoop[^']*'\(anonymous namespace\)::BM_(\w+)\(")
    host = re.compile(r"^\(anonymous namespace\)::BM_(ActionFloat_\w+)\(")
    totals = collections.defaultdict(lambda: [0, 0])
    for (caller, callee), (n, ir) in calls.items():
        m = loop.match(caller)
        if m and callee.startswith("lua_pcallk'"):
            t = totals[m.group(1)]
            t[0] += n * K_CALLS
            t[1] += ir
            continue
        if m and callee.startswith("engine::lua::Env::Tick()'"):
            totals[m.group(1)][1] += ir  # a frame's tick, where part of the collection happens
            continue
        m = host.match(caller) or re.match(r"^\(anonymous namespace\)::(ActionFloatRaw<[^>]*>)\(", caller)
        if not m:
            continue
        bench = m.group(1)
        if bench == "ActionFloat_Binding":
            if callee.startswith("std::_Function_handler<"):
                totals[bench][0] += n
                totals[bench][1] += ir
        elif re.match(r"^lua_(pcallk|rawgeti|pushnumber|pushcclosure|settop|checkstack)'", callee):
            t = totals[bench]
            t[0] = max(t[0], n)
            t[1] += ir
    # The host loops' own instructions (the loop, argument set-up, the std::function call itself).
    for fn, ir in own.items():
        m = host.match(fn) or re.match(r"^\(anonymous namespace\)::(ActionFloatRaw<[^>]*>)\(", fn)
        if m and m.group(1) in totals:
            totals[m.group(1)][1] += ir
    raw_names = {
        "ActionFloatRaw<false, false>": "ActionFloat_RawPcall",
        "ActionFloatRaw<true, false>": "ActionFloat_RawPcallHandler",
        "ActionFloatRaw<true, true>": "ActionFloat_RawPcallHandlerCheck",
    }
    for bench, (n, ir) in totals.items():
        if n:
            per_call[raw_names.get(bench, bench)] = ir / n
    for bench in sorted(per_call):
        print("%-34s %8.1f Ir/call" % (bench, per_call[bench]))
    print()
    for a, b in RATIOS:
        if a in per_call and b in per_call:
            print("%-20s / %-34s %.3f" % (a, b, per_call[a] / per_call[b]))


if __name__ == "__main__":
    main()
