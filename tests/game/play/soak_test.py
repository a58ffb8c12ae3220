#!/usr/bin/env python3
"""Ten minutes of the game's time played by itself, headless and at a fixed step (frames run back to
back, each 1/60 s of game time): the debug query's autoplay goes from the title through the guide and
the town into one level after another, picks, shuffles, loses on purpose and takes the continue
advert. The run must end well with no error in its log, and its resident memory must stop growing:
after the first two minutes of play it may grow by at most GROWTH_LIMIT_MB.

usage: soak_test.py SOURCE_DIR BUILD_DIR"""

import os
import pathlib
import re
import shutil
import sys
import tempfile
import time

from harness import Failure, Game

GAME_SECONDS = 600
FPS = 60
WARMUP_SECONDS = 120
# Measured over ten-minute runs (some 55 levels): the memory grows in the first minute, while every scene
# and level object is met for the first time, and by about 2 MB at most from minute two to the end.
GROWTH_LIMIT_MB = 6
WALL_LIMIT = 840  # seconds: a stuck run ends as a failure before ctest's timeout, and a small machine has time

MINUTE = re.compile(r"GameMgr: autoplay: (\d+) s, (\d+) levels started, (\d+) won, (\d+) lost, (\d+) adverts, "
                    r"(\d+) picks, (\d+) shuffles")


def soak(game):
    marks = []    # (game seconds, resident kB) at each minute's line of the autoplay
    samples = []  # (game seconds of the last line seen, resident kB), a few times a second
    seen = 0
    deadline = time.monotonic() + WALL_LIMIT
    while game.running():
        if time.monotonic() > deadline:
            raise Failure(f"the soak did not end within {WALL_LIMIT} s of real time:\n{game.tail()}")
        rss = game.resident_kb()
        lines = MINUTE.findall(game.log())
        for line in lines[seen:]:
            if rss:
                marks.append((int(line[0]), rss))
        seen = len(lines)
        if rss:
            samples.append((int(lines[-1][0]) if lines else 0, rss))
        time.sleep(0.2)
    code = game.wait_exit(10)
    log = game.log()
    print("game time   resident")
    if samples:
        print(f"  start    {samples[0][1] / 1024:7.1f} MB")
    for seconds, rss in marks:
        print(f"  {seconds:4d} s   {rss / 1024:7.1f} MB")

    if code != 0:
        raise Failure(f"the run ended with exit code {code}:\n{game.tail()}")
    if "GameMgr: autoplay done" not in log:
        raise Failure(f"the autoplay did not play its {GAME_SECONDS} s:\n{game.tail()}")
    releases = log.count("GameMgr: release")
    if releases != 1:
        raise Failure(f"gameRelease ran {releases} times")
    errors = game.log_errors()
    if errors:
        raise Failure("the log has errors:\n" + "\n".join(errors[:20]))
    last = MINUTE.findall(log)[-1]
    started, won, lost, adverts, picks, shuffles = (int(v) for v in last[1:])
    print(f"played: {started} levels started, {won} won, {lost} lost, {adverts} adverts, {picks} picks, "
          f"{shuffles} shuffles")
    # Levels are won and lost, adverts watched and heaps shuffled: the whole game was played, not one screen.
    if won < 10 or lost < 1 or adverts < 1 or shuffles < 1:
        raise Failure("the autoplay did not get through the game: " + " ".join(last))

    base = next((rss for seconds, rss in marks if seconds >= WARMUP_SECONDS), None)
    if base is None:
        raise Failure("no memory reading after the warm-up")
    after = [rss for seconds, rss in samples if seconds >= WARMUP_SECONDS]
    growth_mb = (max(after) - base) / 1024
    print(f"memory: {base / 1024:.1f} MB after {WARMUP_SECONDS} s of play, at most {max(after) / 1024:.1f} MB "
          f"after that: grew {growth_mb:.1f} MB (limit {GROWTH_LIMIT_MB} MB)")
    if growth_mb > GROWTH_LIMIT_MB:
        raise Failure(f"the memory kept growing after the warm-up: {growth_mb:.1f} MB")


def main():
    source, build = (pathlib.Path(a).resolve() for a in sys.argv[1:3])
    work = pathlib.Path(tempfile.mkdtemp(prefix="vok-soak-"))
    frames = (GAME_SECONDS + 60) * FPS  # the autoplay ends the run; this only stops one that never starts
    # A small screen and two drawing threads: the software renderer's fill is most of a frame's time on a
    # machine without a GPU, and the soak is about the game's memory, not its pixels.
    args = ["--headless", "--fixed-step", "--fps", str(FPS), "--frames", str(frames), "--window", "216x468"]
    game = Game(source, build, work, args,
                env=dict(os.environ, SDL_VIDEODRIVER="offscreen", EGL_PLATFORM="surfaceless", LP_NUM_THREADS="2"),
                requests=[{"autoplay": GAME_SECONDS}])
    try:
        started = time.monotonic()
        soak(game)
        print(f"passed in {time.monotonic() - started:.0f} s")
        return 0
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        game.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
