"""The game run as a player runs it, for the tests that play it from outside: scripts/run.sh packs the
content, starts the dev server and runs the vok executable, and the test talks to the running game
through the debug query's files in the data folder (docs/game.md, "The debug query")."""

import json
import os
import pathlib
import re
import signal
import subprocess
import sys
import time

# Exit code by which a test tells ctest it was skipped (the tests' SKIP_RETURN_CODE).
SKIPPED = 77


class Failure(Exception):
    """What a test found wrong, in a sentence."""


def wait_for(condition, timeout, what, every=0.02):
    """Polls `condition` until it gives something true, and returns that; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(every)


def skip_unless_installed(tools, test):
    """Ends the test as skipped when a program it needs is missing, except on CI (CI set), where the
    setup installs them all and a missing one is a failure."""
    import shutil

    missing = [t for t in tools if shutil.which(t) is None]
    if not missing:
        return
    message = f"{test}: {', '.join(missing)} not installed (scripts/setup.sh installs them from deps/debian.txt)"
    if os.environ.get("CI"):
        print(message + "; on CI they must be there", file=sys.stderr)
        sys.exit(1)
    print(message + ": skipped")
    sys.exit(SKIPPED)


class Game:
    """One run of scripts/run.sh with its own data folder, content folder and output file under `work`;
    `env`, when given, is the whole environment of the run."""

    def __init__(self, source, build, work, args, env=None, requests=None):
        self.work = pathlib.Path(work)
        self.data = self.work / "data"
        self.data.mkdir(parents=True, exist_ok=True)
        if requests is not None:  # read by the game from its first frames on
            (self.data / "debug_query.json").write_text(json.dumps(requests))
        self.output = self.work / "out.txt"
        environment = dict(os.environ if env is None else env)  # `env`: the whole environment of the run
        environment["VOK_BUILD_DIR"] = str(build)
        environment["VOK_CONTENT_DIR"] = str(self.work / "content")
        self._out = open(self.output, "w")
        self.process = subprocess.Popen(
            [str(pathlib.Path(source) / "scripts" / "run.sh"), "--data", str(self.data), *args],
            cwd=source, env=environment, stdout=self._out, stderr=subprocess.STDOUT, start_new_session=True)
        self._next_id = 1
        self._vok = None

    # ------------------------------------------------------------------ the process

    def vok_pid(self):
        """The game's process, a child of run.sh (which runs the dev server beside it); None until it runs."""
        if self._vok is None:
            try:
                children = pathlib.Path(f"/proc/{self.process.pid}/task/{self.process.pid}/children").read_text()
            except OSError:
                return None
            for pid in children.split():
                try:
                    if pathlib.Path(f"/proc/{pid}/comm").read_text().strip() == "vok":
                        self._vok = int(pid)
                except OSError:
                    pass
        return self._vok

    def resident_kb(self):
        """The game's resident memory in kB, or None once it has ended."""
        pid = self.vok_pid()
        if pid is None:
            return None
        try:
            status = pathlib.Path(f"/proc/{pid}/status").read_text()
        except OSError:
            return None
        match = re.search(r"^VmRSS:\s+(\d+) kB", status, re.M)
        return int(match.group(1)) if match else None

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        """The exit code of run.sh (the game's), once it has ended by itself."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within {timeout} s")

    def stop(self):
        """Ends what is still running: the game first (run.sh then stops the dev server), the group last."""
        if self.running():
            pid = self.vok_pid()
            if pid is not None:
                try:
                    os.kill(pid, signal.SIGTERM)
                    self.process.wait(10)
                except (OSError, subprocess.TimeoutExpired):
                    pass
        if self.running():
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self._out.close()

    # ------------------------------------------------------------------ the log

    def log(self):
        """What the run has printed so far: the game's log lines as they come (its log file in the data
        folder is written out in bursts), the dev server's start and the game's summary."""
        try:
            return self.output.read_text(errors="replace")
        except OSError:
            return ""

    def log_errors(self):
        return [line for line in self.log().splitlines() if re.match(r"^\S+ error ", line)]

    def tail(self, lines=40):
        return "\n".join(self.log().splitlines()[-lines:])

    # ------------------------------------------------------------------ the debug query

    def request(self, request, timeout=5, tries=3):
        """Sends one request and returns its answer. A request goes again when no answer comes in time
        (the game takes the file within a tenth of a second of game time, but a busy machine may hold it
        up), so use it for what may run twice: queries."""
        request = dict(request, id=self._next_id)
        self._next_id += 1
        answer_file = self.data / "debug_answer.json"

        def answered():
            try:
                answer = json.loads(answer_file.read_text())
            except (OSError, ValueError):
                return None
            return answer if answer.get("id") == request["id"] else None

        for attempt in range(tries):
            part = self.data / "debug_query.json.part"
            part.write_text(json.dumps(request))
            os.replace(part, self.data / "debug_query.json")
            try:
                return wait_for(answered, timeout, f"the answer to {request}")
            except Failure:
                if not self.running():
                    raise Failure(f"the game ended while asked {request}:\n{self.tail()}")
                if attempt == tries - 1:
                    raise

    def query(self, name="all"):
        return self.request({"query": name})

    def state(self):
        return self.query("state")["state"]

    def until(self, test, timeout, what, name="all"):
        """Asks again and again until `test(answer)` holds; returns that answer."""
        last = {}

        def holds():
            last["answer"] = self.query(name)
            return last["answer"] if test(last["answer"]) else None

        try:
            return wait_for(holds, timeout, what, every=0.05)
        except Failure as e:
            raise Failure(f"{e}; the last answer: {json.dumps(last.get('answer'))[:1500]}")
