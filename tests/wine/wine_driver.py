"""What the Wine test suites share: starting Wine programs and cleaning up after them,
waiting, checks, the X side (windows, keys, pointer, screenshots) and tables of cases.

session.sh prepares the prefix and the display and the calling script sets WINEPREFIX,
DISPLAY and TOLVANE_SHOTS (where screenshots go).
"""

import glob
import os
import signal
import struct
import subprocess
import time

import pytest

PREFIX = os.environ["WINEPREFIX"]
SHOTS = os.environ.get("TOLVANE_SHOTS", "")
# Window captions reach X in Japanese only under a Japanese locale.
WINE_ENV = dict(os.environ, LC_ALL="ja_JP.UTF-8", WINEDEBUG="-all")

START = (100, 100)  # where the pointer rests when a full-screen saver starts
EXIT_TIMEOUT = 10
WINDOW_TIMEOUT = 20


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def cases(rows):
    """A table of cases for pytest.mark.parametrize: rows are (name, args...), and each
    name is its case's id."""
    return [pytest.param(*args, id=name) for name, *args in rows]


def user_folder(name):
    """The user's AppData/<name> folder on the Linux side ("Roaming" or "Local")."""
    roots = [d for d in glob.glob(os.path.join(PREFIX, "drive_c/users/*/AppData", name))
             if "/Public/" not in d]
    if len(roots) != 1:
        raise Failure(f"cannot tell the user's AppData/{name} folder from {roots}")
    return roots[0]


def x86_64_error(path):
    """Why the file at path is not an x86-64 Windows program, or None. A 32-bit program
    under wine64 exits 0 without running: a test could pass on that."""
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ":
        return f"{path} is not a Windows program"
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    if head[pe:pe + 4] != b"PE\0\0":
        return f"{path} has no PE header"
    machine = struct.unpack_from("<H", head, pe + 4)[0]
    if machine != 0x8664:
        return f"{path} is built for machine {machine:#x}, not x86-64"
    return None


# ---- processes --------------------------------------------------------------------

started = []  # every process the current test started; killed when it ends


def wine(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, env=WINE_ENV):
    p = subprocess.Popen(["wine", *map(str, args)], env=env, stdin=stdin, stdout=stdout,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    started.append(p)
    return p


def exit_code(p, timeout=EXIT_TIMEOUT):
    try:
        return p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def expect_exit(p, want, what, timeout=EXIT_TIMEOUT):
    rc = exit_code(p, timeout)
    check(rc is not None, f"{what}: still running after {timeout} s")
    check(rc == want, f"{what}: exit status {rc}, expected {want}")


def still_runs(p, seconds, what):
    time.sleep(seconds)
    check(p.poll() is None, f"{what}: ended (status {p.returncode}) but should still run")


def kill_started():
    for p in started:
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait(timeout=10)
    started.clear()


def wait_for(probe, timeout, what, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def retry(verify, timeout=5):
    """Runs a check until it passes: a program handles input a moment after it is sent."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return verify()
        except Failure:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


# ---- X side -----------------------------------------------------------------------

def xdo(*args):
    r = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=10)
    return r.stdout.strip()


class XWindow:
    def __init__(self, wid):
        self.id = wid
        self.name = xdo("getwindowname", wid)
        g = dict(line.split("=", 1) for line in xdo("getwindowgeometry", "--shell", wid).split())
        self.x, self.y = int(g["X"]), int(g["Y"])
        self.w, self.h = int(g["WIDTH"]), int(g["HEIGHT"])

    def __repr__(self):
        return f"'{self.name}' {self.w}x{self.h}+{self.x}+{self.y}"


def x_windows(p):
    return [XWindow(w) for w in xdo("search", "--onlyvisible", "--pid", p.pid).split()]


def wait_window(p, name, what):
    def find():
        if p.poll() is not None:
            raise Failure(f"{what}: ended with {p.returncode} before its window showed")
        return next((w for w in x_windows(p) if w.name == name), None)
    window = wait_for(find, WINDOW_TIMEOUT, f"{what}: window '{name}'")
    # Keys go to the X focus; Wine hands it over a moment after mapping.
    wait_for(lambda: xdo("getwindowfocus") == window.id, 5, f"{what}: focus on '{name}'")
    return window


def pointer(x, y):
    xdo("mousemove", x, y)


def launch_fullscreen(start, what):
    """Starts a full-screen saver with start() and waits for its window; the pointer
    rests at START."""
    pointer(*START)
    # Wine answers GetCursorPos from its own record for 100 ms after a pointer event it
    # saw; only later does it ask X. Let that record expire so the saver's start
    # position is where the pointer really is.
    time.sleep(0.3)
    p = start()
    w = wait_window(p, "frmMain", what)
    # The first mouse move arrives at the start position and must not end it.
    still_runs(p, 0.5, f"{what} with the pointer at rest")
    return p, w


class Shot:
    """A screenshot of the root window as RGB bytes; with a name, also saved as a PNG."""

    def __init__(self, name=None):
        raw = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, timeout=20,
                             check=True).stdout
        self.time = time.monotonic()
        self.w, self.h = struct.unpack(">II", raw[16:24])
        # xwd's pixel layout changes once Wine has windows up: let ImageMagick read it.
        self.data = subprocess.run(["/usr/bin/convert", "xwd:-", "-depth", "8", "rgb:-"],
                                   input=raw, capture_output=True, timeout=30,
                                   check=True).stdout
        if len(self.data) != self.w * self.h * 3:
            raise Failure(f"screenshot of {len(self.data)} bytes for {self.w}x{self.h}")
        if name and SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            subprocess.run(["/usr/bin/convert", "xwd:-", os.path.join(SHOTS, name + ".png")],
                           input=raw, timeout=30)

    def pixel(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.data[i:i + 3])

    def find(self, rgb, top=0, bottom=None):
        """Every (x, y) of that colour between rows top and bottom (exclusive)."""
        needle = bytes(rgb)
        end = (bottom if bottom is not None else self.h) * self.w * 3
        at, found = top * self.w * 3, []
        while True:
            at = self.data.find(needle, at, end)
            if at < 0:
                return found
            if at % 3 == 0:
                found.append(((at // 3) % self.w, (at // 3) // self.w))
                at += 3
            else:
                at += 1

    def count(self, rgb, top=0, bottom=None):
        return len(self.find(rgb, top, bottom))
