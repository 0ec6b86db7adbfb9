"""The full-screen Tolvane.scr under Wine on several monitors: one window exactly over
each monitor, each a single-monitor saver of its own (its own ground line and launchers),
one key ends them all, and the settings file is written once.

monitors.sh prepares an Xvfb whose screen holds every layout, and a prefix that sees the
monitors the tests lay out on it with xrandr, and runs this under pytest (conftest.py
reports).
"""

import os
import subprocess
import threading
import time

import pytest

import wine_driver
import wine_tests as W  # its helpers; its tests are the one-monitor suite's, not run here
from wine_tests import clean_slate, saver_suite  # noqa: F401 (its set-up, as fixtures)
from wine_driver import (START, WINDOW_TIMEOUT, WINE_ENV, Failure, Shot, cases, check,
                         expect_exit, pointer, retry, still_runs, wait_for, x_windows, xdo)

WM_DISPLAYCHANGE = 0x007E

# Layouts in X root pixels, (width, height, x, y) per monitor; the first is Wine's primary
# monitor, at Windows (0, 0), and the others keep their offsets from it.
LEFT_AND_LOWER = [(1280, 720, 1024, 0), (1024, 768, 0, 200)]  # the second at negative x
DIFFERENT_HEIGHTS = [(1024, 768, 0, 0), (800, 600, 1024, 0), (480, 1024, 1824, 0)]


def set_layout(monitors):
    """Makes the X server show these monitors and Wine read them anew."""
    listed = subprocess.run(["xrandr", "--listmonitors"], capture_output=True, text=True,
                            timeout=30, check=True).stdout.splitlines()[1:]
    for line in listed:
        name = line.split()[1].lstrip("+*")
        subprocess.run(["xrandr", "--delmonitor", name], capture_output=True, timeout=30)
    for i, (w, h, x, y) in enumerate(monitors):
        # Millimetres of a 96-dpi screen; one monitor names the real output.
        geometry = f"{w}/{w * 254 // 960}x{h}/{h * 254 // 960}+{x}+{y}"
        subprocess.run(["xrandr", "--setmonitor", f"M{i}", geometry,
                        "screen" if i == 0 else "none"], check=True, capture_output=True,
                       timeout=30)
    # Wine reads the monitors when its server starts. The services it starts anew must not
    # inherit a pipe that a test reads: no output is captured here.
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-k"], timeout=60, **quiet)
    subprocess.run(["wineserver", "-w"], timeout=60, **quiet)
    subprocess.Popen(["wineserver", "-p"], start_new_session=True, **quiet)
    subprocess.run(["wine", "reg", "query", r"HKCU\Software\Wine"], env=WINE_ENV, timeout=60,
                   **quiet)


class View:
    """The part of a screenshot over one monitor, looked at as a screenshot of its own."""

    def __init__(self, shot, x, y, w, h):
        self.shot, self.x, self.y, self.w, self.h = shot, x, y, w, h

    def pixel(self, x, y):
        return self.shot.pixel(self.x + x, self.y + y)

    def count(self, rgb, top=0, bottom=None):
        bottom = self.h if bottom is None else bottom
        return sum(1 for x, _ in self.shot.find(rgb, self.y + top, self.y + bottom)
                   if self.x <= x < self.x + self.w)


class Renames:
    """Counts the times a new file is put in place as Tolvane.ini in the system folder, as
    a save does, by watching the folder with inotifywait."""

    def __init__(self):
        folder = os.path.dirname(W.SYSTEM_INI)
        self.p = subprocess.Popen(["inotifywait", "-m", "-e", "moved_to", "--format", "%f",
                                   folder], stdout=subprocess.PIPE, text=True,
                                  stderr=subprocess.PIPE, start_new_session=True)
        wine_driver.started.append(self.p)  # ended with the test, whatever happens
        self.names = []
        # inotifywait says "Watches established." on stderr once it watches.
        for _ in range(5):
            line = self.p.stderr.readline()
            if not line or "established" in line:
                break
        check("established" in line, f"inotifywait did not start: {line!r}")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.p.stdout:
            self.names.append(line.strip())

    def count(self):
        time.sleep(0.5)
        self.p.terminate()
        self.p.wait(timeout=10)
        return self.names.count("Tolvane.ini")


def start_saver(monitors):
    """Starts the full-screen saver with the pointer at rest; returns it once it has a
    window for each monitor and one of them has the keyboard focus."""
    pointer(*START)
    time.sleep(0.3)  # Wine's own record of the pointer expires: see launch_fullscreen
    p = W.saver("/s")

    def ready():
        if p.poll() is not None:
            raise Failure(f"the saver ended with {p.returncode} before its windows showed")
        ids = [w.id for w in x_windows(p) if w.name == "frmMain"]
        return len(ids) >= len(monitors) and xdo("getwindowfocus") in ids
    wait_for(ready, WINDOW_TIMEOUT, "a saver window on each monitor, one with the focus")
    still_runs(p, 0.5, "saver with the pointer at rest")
    return p


def check_monitors(monitors, shot, windows, what):
    """Each monitor has one saver window exactly over it and looks like a single-monitor
    saver: a black field, sprites, the markers at its own launchers on its own bottom."""
    places = sorted((w.x, w.y, w.w, w.h) for w in windows)
    want = sorted((x, y, w, h) for w, h, x, y in monitors)
    check(places == want, f"{what}: saver windows at {places}, expected the monitors {want}")
    for i, (w, h, x, y) in enumerate(monitors):
        view = View(shot, x, y, w, h)
        black = view.count(W.BLACK)
        check(black > w * h * 0.7, f"{what}: monitor {i}: only {black} black pixels")
        # Every monitor here is at 96 pixels per inch: the markers as on the default screen.
        for base_x in W.launchers(w):
            size = W.measured_marker(view, base_x)
            check(size == W.MARKER, f"{what}: monitor {i}: {size} x {size} marker at "
                                    f"x={base_x}, {W.MARKER} x {W.MARKER} on the default screen")
        sprites = view.count(W.RED, 0, h - 16) + view.count(W.SILVER, 0, h - 16)
        check(sprites >= 20, f"{what}: monitor {i}: {sprites} sprite pixels: no battle there")


@pytest.mark.parametrize("name, monitors", cases([
    ("one at negative x, lower and shorter", "negative", LEFT_AND_LOWER),
    ("three of different heights", "heights", DIFFERENT_HEIGHTS),
]))
def test_fullscreen_monitors(name, monitors):
    """several monitors"""
    set_layout(monitors)
    W.write(W.SYSTEM_INI, b"120\r\n1\r\n")
    renames = Renames()
    p = start_saver(monitors)
    time.sleep(2.5)
    shot = Shot(f"monitors-{name}")
    windows = [w for w in x_windows(p) if w.name == "frmMain"]
    check_monitors(monitors, shot, windows, "running")
    # A key on whichever window has the focus ends the saver, every window with it.
    xdo("key", "a")
    expect_exit(p, 0, "saver")
    check(not [w for w in x_windows(p)], "windows left after the end")
    saves = renames.count()
    check(saves == 1, f"the settings file was put in place {saves} times, expected once")
    W.expect_file(W.SYSTEM_INI, b"120\r\n1\r\n", "saver on closing")


def test_fullscreen_monitors_move():
    """several monitors: a mouse move over another monitor ends the saver"""
    set_layout(LEFT_AND_LOWER)
    p = start_saver(LEFT_AND_LOWER)
    # X (100, 500) is on the monitor left of the primary one.
    xdo("mousemove", 100, 500)
    expect_exit(p, 0, "saver after a move over the other monitor")


def test_fullscreen_monitors_display_change():
    """several monitors: a change of the layout starts the battles anew, all still there"""
    set_layout(DIFFERENT_HEIGHTS)
    p = start_saver(DIFFERENT_HEIGHTS)
    time.sleep(1.0)
    for _ in range(3):
        W.post("saver", WM_DISPLAYCHANGE, 0)
    still_runs(p, 2.0, "saver after WM_DISPLAYCHANGE")

    def verify():
        shot = Shot("monitors-display-change")
        windows = [w for w in x_windows(p) if w.name == "frmMain"]
        check_monitors(DIFFERENT_HEIGHTS, shot, windows, "after the change")
    retry(verify)
    xdo("key", "a")
    expect_exit(p, 0, "saver")
