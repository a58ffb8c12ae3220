"""A virtual X screen (Xvfb) with the game's window on it: the real pointer moved and clicked in the
window with xdotool, screenshots of what the screen shows, and closing the window as a window
manager's close button does."""

import ctypes
import ctypes.util
import os
import pathlib
import subprocess

from harness import Failure, wait_for

TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmcut", "pnmtopng"]


class Screen:
    def __init__(self, work):
        self.work = pathlib.Path(work)
        read, write = os.pipe()
        # -displayfd: the server picks a free display and writes its number, so runs side by side don't meet.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=open(self.work / "xvfb.log", "w"))
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start: " + (self.work / "xvfb.log").read_text())
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        # The game must open a real window on this screen, not the offscreen driver the other tests use.
        for name in ("SDL_VIDEODRIVER", "EGL_PLATFORM"):
            self.env.pop(name, None)
        # A machine with no sound card (CI's) still mixes the game's sound, into nothing.
        self.env.setdefault("ALSOFT_DRIVERS", "null")
        self.window = None

    def close_server(self):
        self.server.terminate()
        try:
            self.server.wait(5)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, check=True, capture_output=True, text=True, timeout=20).stdout

    def find_window(self, name, timeout):
        def found():
            result = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=self.env,
                                    capture_output=True, text=True, timeout=10)
            ids = result.stdout.split()
            return int(ids[0]) if ids else None

        self.window = wait_for(found, timeout, f"a window named {name}", every=0.1)
        return self.window

    def geometry(self):
        values = {}
        for line in self.run("xdotool", "getwindowgeometry", "--shell", str(self.window)).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values

    def tap(self, x, y):
        """A tap at (x, y) in window pixels from the top-left: the pointer moves there, then the button
        goes down and comes up a few frames later, as a finger's tap does."""
        self.run("xdotool", "mousemove", "--window", str(self.window), str(x), str(y),
                 "mousedown", "1", "sleep", "0.06", "mouseup", "1")

    def shot(self, path):
        """What the screen shows in the window's rectangle, as a PNG. The whole screen is read, not the
        window: the game's window may use a visual of its own whose colours only the screen resolves."""
        g = self.geometry()
        xwd = subprocess.run(["xwd", "-silent", "-root"], env=self.env, check=True, capture_output=True,
                             timeout=20).stdout
        pnm = subprocess.run(["xwdtopnm"], input=xwd, check=True, capture_output=True, timeout=20).stdout
        cut = subprocess.run(["pnmcut", "-left", str(g["X"]), "-top", str(g["Y"]), "-width", str(g["WIDTH"]),
                              "-height", str(g["HEIGHT"])], input=pnm, check=True, capture_output=True,
                             timeout=20).stdout
        png = subprocess.run(["pnmtopng"], input=cut, check=True, capture_output=True, timeout=20).stdout
        pathlib.Path(path).write_bytes(png)

    def close_window(self):
        """Asks the window to close (WM_DELETE_WINDOW), as a window manager's close button does; there is
        no window manager on the screen, so the message goes straight from here."""
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(Event)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise Failure(f"cannot open the display {self.display}")
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = self.window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        sent = x11.XSendEvent(display, self.window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)
        if not sent:
            raise Failure("the close message could not be sent")
