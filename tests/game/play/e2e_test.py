#!/usr/bin/env python3
"""The game played through its real window on a virtual X screen, with the real pointer: a first start
from the title (an advert for coins, the guide, three alike cleared by taps), the town, a level with
its full heap, its shuffle, three alike there too, and quitting by closing the window. Every tap goes
through X to the window; the debug query only says where things are and what state the game is in.
A screenshot of each step goes to the shots folder (a CI artefact).

usage: e2e_test.py SOURCE_DIR BUILD_DIR SHOTS_DIR"""

import math
import pathlib
import shutil
import sys
import tempfile

from harness import Failure, Game, skip_unless_installed, wait_for
import xscreen

BOOT_LIMIT = 60  # seconds from the start to the title, a first build's content packing included
STEP_LIMIT = 20  # seconds any one step of play may take
BURIED_LIMIT = 4  # seconds to wait for a buried object of the kind wanted to come free before uncovering it
ROW_SPARE = 5  # a row holding this many takes no more covering objects: it keeps room for the kind wanted


class Play:
    def __init__(self, game, screen, shots):
        self.game, self.screen, self.shots = game, screen, shots
        self.count = 0

    def shot(self, name):
        self.count += 1
        path = self.shots / f"{self.count:02d}-{name}.png"
        self.screen.shot(path)
        print(f"  screenshot {path.name}")

    def button(self, answer, name):
        for b in answer["buttons"]:
            if b["name"] == name:
                return b
        return None

    def tap_button(self, name, timeout=STEP_LIMIT):
        """Taps a button once it shows and takes presses."""
        answer = self.game.until(lambda a: (self.button(a, name) or {}).get("interactable"), timeout,
                                 f"the button {name}", "buttons")
        b = self.button(answer, name)
        self.screen.tap(b["x"], b["y"])

    def level_state(self, test, what, timeout=STEP_LIMIT):
        return self.game.until(lambda a: a["state"].get("level") and test(a["state"]["level"], a), timeout, what)

    def tap_object(self, kind):
        """Taps an object of `kind` that nothing covers until one lands in the row, and returns its type.
        When every one of that kind lies buried for a while, it takes one that covers the heap instead (of
        another kind, while the row has room), which uncovers the rest. The heap moves, so each try asks
        where the objects are right before it taps."""
        for _ in range(8):
            try:
                answer = self.game.until(lambda a: any(o["type"] == kind and o["pickable"] for o in a["heap"]),
                                         BURIED_LIMIT, f"a {kind} that a tap can reach")
            except Failure:
                answer = self.game.query()
                if len(answer["slots"]) >= ROW_SPARE:
                    raise
            reachable = [o for o in answer["heap"] if o["pickable"]]
            target = next((o for o in reachable if o["type"] == kind), None) or (reachable or [None])[0]
            if target is None:
                continue
            before = len(answer["slots"])
            self.screen.tap(target["x"], target["y"])
            try:
                self.game.until(lambda a: any(s["id"] == target["id"] for s in a["slots"])
                                or len(a["slots"]) < before, 2, f"{target['type']} {target['id']} in the row")
                return target["type"]
            except Failure:
                continue  # it moved from under the pointer: ask again
        raise Failure(f"eight taps did not send a {kind}, or what covers one, to the row")

    def clear_three(self, name, shots=True):
        """Taps objects of one kind until three clear: the kind the row already holds most of, else the one
        the heap holds most of."""
        answer = self.game.query()
        counts, in_row = {}, {}
        for o in answer["heap"] + answer["slots"]:
            counts[o["type"]] = counts.get(o["type"], 0) + 1
        for s in answer["slots"]:
            in_row[s["type"]] = in_row.get(s["type"], 0) + 1
        kind = max(sorted(counts), key=lambda k: (counts[k] >= 3, in_row.get(k, 0), counts[k]))
        if counts[kind] < 3:
            raise Failure(f"no three alike in the heap and the row: {counts}")
        heap = answer["state"]["level"]["heap"]
        picked, have = 0, in_row.get(kind, 0)
        while have < 3:
            taken = self.tap_object(kind)
            picked += 1
            if taken != kind:
                continue
            have += 1
            if have == 2 and shots:
                self.game.until(lambda a: sum(s["type"] == kind and s["landed"] for s in a["slots"]) == 2,
                                STEP_LIMIT, f"two {kind} landed in the row")
                self.shot(f"{name}-two-{kind.lower()}-in-the-row")
        self.game.until(lambda a: not any(s["type"] == kind for s in a["slots"])
                        and a["state"]["level"]["heap"] == heap - picked and a["state"]["level"]["clearing"] == 0,
                        STEP_LIMIT, f"the three {kind} cleared and shrunk away")
        if shots:
            self.shot(f"{name}-three-{kind.lower()}-cleared")
        if f"GameMgr: cleared three {kind}" not in self.game.log():
            raise Failure(f"the log does not say three {kind} cleared")


def play(game, screen, shots):
    p = Play(game, screen, shots)
    screen.find_window("vok", BOOT_LIMIT)

    print("title")
    start = game.until(lambda a: a["state"]["scene"] == "Title" and not a["state"]["loading"]
                       and p.button(a, "Button_play"), BOOT_LIMIT, "the title without the loading screen")
    if start["state"]["guideDone"]:
        raise Failure("a fresh data folder starts with the guide done")
    p.shot("title")

    print("advert")
    coins = start["state"]["coins"]
    p.tap_button("Button_advert")
    game.until(lambda a: a["state"]["advert"] is not None, STEP_LIMIT, "the advert to start", "state")
    p.shot("advert-playing")
    rewarded = game.until(lambda a: a["state"]["advert"] is None and a["state"]["coins"] > coins, STEP_LIMIT,
                          "the advert's reward", "state")
    wait_for(lambda: "GameMgr: reward saved" in game.log(), STEP_LIMIT, "the reward saved on the server")
    p.shot("advert-rewarded")
    print(f"  coins {coins} -> {rewarded['state']['coins']}")

    print("guide")
    p.tap_button("Button_play")
    p.level_state(lambda l, a: l["guide"] and l["status"] == "playing", "the guide in play")
    p.shot("guide")
    p.clear_three("guide")
    p.clear_three("guide-last", shots=False)  # the last three win the guide
    p.level_state(lambda l, a: l["status"] == "won", "the guide won")
    p.shot("guide-won")

    print("town")
    p.tap_button("Button_next")
    town = game.until(lambda a: a["state"]["scene"] == "MainCity" and a["buildings"], STEP_LIMIT, "the town")
    p.shot("town")
    shop = next(b for b in town["buildings"] if b["name"] == "Shop")
    screen.tap(shop["x"], shop["y"])
    game.until(lambda a: a["state"]["listOpen"], STEP_LIMIT, "the Shop's level list", "state")
    p.shot("shop-levels")

    print("level 1")
    p.tap_button("Row1")
    level = p.level_state(lambda l, a: l["id"] == 1 and not l["guide"] and l["status"] == "playing"
                          and len(a["heap"]) == l["heap"], "level 1 in play with its whole heap")
    p.shot("level-1")

    print("shuffle")
    before = {o["id"]: (o["x"], o["y"]) for o in level["heap"]}
    p.tap_button("Button_shuffle")
    game.until(lambda a: not (p.button(a, "Button_shuffle") or {"interactable": True})["interactable"], STEP_LIMIT,
               "the shuffle under way", "buttons")
    p.shot("shuffling")
    settled = game.until(lambda a: (p.button(a, "Button_shuffle") or {}).get("interactable"), STEP_LIMIT,
                         "the heap settled after the shuffle")
    moved = sum(1 for o in settled["heap"] if o["id"] in before
                and math.dist(before[o["id"]], (o["x"], o["y"])) > 5)
    if moved < len(before) // 2:
        raise Failure(f"the shuffle moved {moved} of {len(before)} objects")
    p.shot("shuffled")
    p.clear_three("level-1")

    print("quit")
    screen.close_window()
    code = game.wait_exit(STEP_LIMIT)
    if code != 0:
        raise Failure(f"the game ended with exit code {code}:\n{game.tail()}")
    releases = game.log().count("GameMgr: release")
    if releases != 1:
        raise Failure(f"gameRelease ran {releases} times")
    errors = game.log_errors()
    if errors:
        raise Failure("the log has errors:\n" + "\n".join(errors[:20]))


def main():
    source, build, shots = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    skip_unless_installed(xscreen.TOOLS, "the end-to-end test")
    shutil.rmtree(shots, ignore_errors=True)
    shots.mkdir(parents=True)
    work = pathlib.Path(tempfile.mkdtemp(prefix="vok-e2e-"))
    screen = xscreen.Screen(work)
    game = None
    try:
        # A fresh data folder: a first start, so Play opens the guide.
        game = Game(source, build, work, ["--frames", "0"], env=screen.env)
        play(game, screen, shots)
        print(f"passed; screenshots in {shots}")
        return 0
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        if game:
            print("the run's last lines:\n" + game.tail(), file=sys.stderr)
            for kept in (game.output, game.data / "vok.log"):  # beside the screenshots, for a look
                if kept.exists():
                    shutil.copy(kept, shots / kept.name)
            try:
                screen.shot(shots / "failure.png")
            except Exception:
                pass
        return 1
    finally:
        if game:
            game.stop()
        screen.close_server()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
