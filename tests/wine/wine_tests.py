"""Drives the real Tolvane.scr under Wine on an Xvfb display, as a user and the display
settings would: switches, keys, mouse, a preview parent window, the settings files.

run.sh prepares the prefix and the display, sets TOLVANE_SCR, TOLVANE_PROBE,
TOLVANE_DOUBLES, WINEPREFIX, DISPLAY and TOLVANE_SHOTS, and runs this under pytest
(conftest.py reports).
"""

import glob
import os
import random
import queue
import re
import shutil
import subprocess
import threading
import time
from urllib.parse import quote

import pytest

from wine_driver import (PREFIX, SHOTS, START, WINDOW_TIMEOUT, WINE_ENV, Failure, Shot, cases,
                         check, exit_code, expect_exit, kill_started, launch_fullscreen,
                         pointer, retry, still_runs, user_folder, wait_for, wait_window, wine,
                         x86_64_error, x_windows, xdo)

SCR = os.environ["TOLVANE_SCR"]
PROBE = os.environ["TOLVANE_PROBE"]
DOUBLES = os.environ["TOLVANE_DOUBLES"]  # a copy of the saver beside the library doubles
SYSTEM_INI = os.path.join(PREFIX, "drive_c/windows/system32/Tolvane.ini")
SYSTEM_INI_WIN = r"C:\windows\system32\Tolvane.ini"

DIALOG_CAPTION = "設定ダイアログ"
TITLE = "スクリーンセーバーサンプル  for Arkenfell"
LIMIT_LABEL = "敵の飛来数　＝　"
PASSWORD_KEY = r"HKEY_USERS\.Default\Control Panel\Desktop"
WM_CLOSE, WM_SYSCOMMAND = 0x0010, 0x0112
WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_EX_TOPMOST = 0x80000000, 0x10000000, 0x00C00000, 0x8
SC_CLOSE, SC_SCREENSAVE = 0xF060, 0xF140

BLACK, LIME, YELLOW = (0, 0, 0), (0, 255, 0), (255, 255, 0)
RED, SILVER, GREY = (255, 0, 0), (192, 192, 192), (128, 128, 128)

USER_INI = None  # %APPDATA%\Tolvane.ini on the Linux side, found by setup


# ---- processes --------------------------------------------------------------------

def saver(*args):
    return wine([SCR, *args])


# ---- the probe --------------------------------------------------------------------

class Lines:
    """Reads a process's output lines in the background, so every read has a timeout."""

    def __init__(self, p):
        self.queue = queue.Queue()
        threading.Thread(target=self._pump, args=(p.stdout,), daemon=True).start()

    def _pump(self, stream):
        for line in stream:
            self.queue.put(line.decode("utf-8", "replace").rstrip("\r\n"))
        self.queue.put(None)

    def next(self, what, timeout=WINDOW_TIMEOUT):
        try:
            line = self.queue.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        check(line is not None, f"probe ended while waiting for {what}")
        return line


def record(line):
    """'kind k=v k=v ... text=rest' as a dict; text may hold blanks."""
    head, _, text = line.partition(" text=")
    kind, *pairs = head.split()
    r = dict(p.split("=", 1) for p in pairs if "=" in p)
    r["kind"], r["text"] = kind, text
    for k in ("x", "y", "w", "h", "cw", "ch", "ox", "oy", "pid", "hwnd", "parent", "pos",
              "check", "focus", "visible", "icon", "min", "max", "page", "line", "tics", "call",
              "count", "cursor", "answer", "foreground", "reserved", "data"):
        if k in r:
            r[k] = int(r[k])
    for k in ("style", "exstyle"):
        if k in r:
            r[k] = int(r[k], 16)
    return r


class Parent:
    """A top-level window of the probe, for /p and /a to use."""

    def __init__(self, width, height, seconds=60, hidden=False):
        self.p = wine([PROBE, "parent", width, height, seconds] + (["hidden"] if hidden else []),
                      stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.lines = Lines(self.p)
        line = self.lines.next("the probe's parent window")
        check(line.startswith("hwnd "), f"probe parent: {line}")
        self.hwnd = int(line.split()[1])
        self.info = record("window " + line.split(None, 2)[2])

    def children(self):
        self.p.stdin.write(b"children\n")
        self.p.stdin.flush()
        found = []
        while (line := self.lines.next("the child list")) != "end":
            found.append(record(line))
        return found

    def now(self):
        self.p.stdin.write(b"info\n")
        self.p.stdin.flush()
        return record(self.lines.next("the parent's state"))

    def desktop(self):
        """The desktop window's handle, good while this window is up."""
        self.p.stdin.write(b"desktop\n")
        self.p.stdin.flush()
        line = self.lines.next("the desktop's handle")
        check(line.startswith("desktop "), f"probe desktop: {line}")
        return int(line.split()[1])

    def wait_child(self, what):
        return wait_for(lambda: self.children(), WINDOW_TIMEOUT, what, interval=0.2)[0]

    def close(self):
        self.p.stdin.write(b"close\n")
        self.p.stdin.flush()
        expect_exit(self.p, 0, "probe parent")


def probe_window(*args):
    """The controls of a window of the saver, as the probe sees them, or None."""
    r = subprocess.run(["wine", PROBE, *args], env=WINE_ENV, capture_output=True,
                       timeout=30, start_new_session=True)
    lines = r.stdout.decode("utf-8", "replace").splitlines()
    if r.returncode != 0 or not lines or not lines[0].startswith("window "):
        return None
    return [record(line) for line in lines]


def post(target, msg, wparam):
    r = subprocess.run(["wine", PROBE, "post", str(target), hex(msg), hex(wparam)], env=WINE_ENV,
                       capture_output=True, timeout=30, start_new_session=True)
    check(r.returncode == 0, f"probe post {target}: {r.stdout.decode(errors='replace')}")


class Dialog:
    def __init__(self, records):
        self.window, *self.controls = records
        by_text = {c["text"]: c for c in self.controls}
        self.check_box = by_text.get("発射台の表示")
        self.ok, self.cancel = by_text.get("OK"), by_text.get("ｷｬﾝｾﾙ")
        self.track = next((c for c in self.controls if c["class"] == "msctls_trackbar32"), None)
        self.label = next((c for c in self.controls if c["text"].startswith("敵の飛来数")), None)
        for name in ("check_box", "ok", "cancel", "track", "label"):
            check(getattr(self, name) is not None, f"dialog has no {name}: {self.controls}")

    def focused(self):
        f = [c for c in self.controls if c["focus"]]
        return f[0] if f else None


def read_dialog():
    return Dialog(wait_for(lambda: probe_window("dialog"), WINDOW_TIMEOUT, "the dialog"))


# ---- settings files and registry --------------------------------------------------

def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def reset_files():
    for ini in (SYSTEM_INI, USER_INI):
        remove(ini)
        for temp in glob.glob(ini + ".*"):
            remove(temp)


def write(path, content):
    with open(path, "wb") as f:
        f.write(content)


def content(path):
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def expect_file(path, want, what):
    got = content(path)
    check(got == want, f"{what}: {os.path.basename(os.path.dirname(path))}/Tolvane.ini holds "
                       f"{got!r}, expected {want!r}")
    leftovers = glob.glob(path + ".*")
    check(not leftovers, f"{what}: temporary files left: {leftovers}")


def set_password_flag(value):
    if value is None:
        args = ["reg", "delete", PASSWORD_KEY, "/v", "ScreenSaveUsePassword", "/f"]
    else:
        args = ["reg", "add", PASSWORD_KEY, "/v", "ScreenSaveUsePassword", "/t", "REG_DWORD",
                "/d", str(value), "/f"]
    r = subprocess.run(["wine", *args], env=WINE_ENV, capture_output=True, timeout=60)
    check(value is None or r.returncode == 0, f"wine reg add failed: {r.returncode}")


# ---- common flows -----------------------------------------------------------------

def start_fullscreen(*args, what="/s", run=saver):
    return launch_fullscreen(lambda: run(*(args or ("/s",))), what)


def check_fullscreen_geometry(w, shot_w, shot_h):
    check((w.x, w.y, w.w, w.h) == (0, 0, shot_w, shot_h),
          f"saver window {w}, expected the whole {shot_w}x{shot_h} screen")


def launchers(width):
    centre = width // 2
    return [centre - width // 3, centre, centre + width // 3]


def mul_div(a, b, c):
    """Windows' MulDiv for positive numbers: a * b / c, rounded half up."""
    return (2 * a * b + c) // (2 * c)


def set_dpi(dpi):
    """The screen's pixels per inch for programs started from now on; None: the default."""
    key = r"HKEY_CURRENT_USER\Control Panel\Desktop"
    if dpi is None:
        args = ["reg", "delete", key, "/v", "LogPixels", "/f"]
    else:
        args = ["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"]
    r = subprocess.run(["wine", *args], env=WINE_ENV, capture_output=True, timeout=60)
    check(dpi is None or r.returncode == 0, f"wine reg add LogPixels failed: {r.returncode}")


MARKER = None  # the markers' size at the default 96 pixels per inch, measured by setup


def marker_error(shot, base_x, size=None, scale=1):
    """Why the launcher marker at base_x is not a size x size yellow-rimmed lime square
    with its top 8 rows above the field's bottom edge, black beside it, or None. The
    markers are laid out 8 x 8 and follow the density; their place does not. At a pixel
    scale, base_x and size are the field's pixels, each a scale x scale block on screen,
    and the field is the screen divided by the scale."""
    size = size or MARKER
    left, top = (base_x - 4) * scale, (shot.h // scale - 8) * scale
    real = size * scale
    for dy in range(-1, real + 1):
        for dx in range(-1, real + 1):
            x, y = left + dx, top + dy
            if y >= shot.h:
                continue
            if dx in (-1, real) or dy in (-1, real):
                want = BLACK
            elif min(dx, dy) < scale or max(dx, dy) >= real - scale:
                want = YELLOW
            else:
                want = LIME
            if shot.pixel(x, y) != want:
                return f"pixel ({x},{y}) is {shot.pixel(x, y)}, expected {want}"
    return None


def measured_marker(shot, base_x, scale=1):
    """The size of the launcher marker at base_x in the field's pixels, read off its top
    rim, once marker_error finds it a square of that size in its place."""
    left, top = (base_x - 4) * scale, (shot.h // scale - 8) * scale
    right = left
    while right < shot.w and shot.pixel(right, top) == YELLOW:
        right += 1
    size = (right - left) // scale
    check(size >= 3, f"no marker at x={base_x}: {right - left} yellow pixels from ({left},{top})")
    error = marker_error(shot, base_x, size, scale)
    check(error is None, f"{size} x {size} marker at x={base_x} of the "
                         f"{shot.w // scale}x{shot.h // scale} field: {error}")
    return size


def markers_absent_error(shot):
    for base_x in launchers(shot.w):
        for x in range(base_x - 4, base_x - 4 + MARKER):
            for y in range(shot.h - 8, shot.h):
                if shot.pixel(x, y) in (LIME, YELLOW):
                    return f"marker colour at ({x},{y})"
    return None


# ---- the pixel scale: the field is the screen divided by it, drawn in blocks --------

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "display", "art")
# Palette16 of display/pictures.h, and the art's character for each of its indices.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
ART_CODES = ".mvonptsgRLYBFAW"
SPRITES = None  # name -> the part of the picture the battle copies, as RGB rows; by setup


def art_rows(file, name, size):
    """The top-left size x size of a picture in display/art as RGB rows."""
    with open(os.path.join(ART, file), encoding="utf-8") as f:
        block = re.search(r"\b%s\[\d+\] = \{(.*?)\};" % name, f.read(), re.S).group(1)
    rows = re.findall(r'"([^"]*)"', block)[:size]
    return [b"".join(bytes(PALETTE[ART_CODES.index(c)]) for c in row[:size]) for row in rows]


def sprites():
    # What the battle copies: the enemies' 31 x 31, the interceptor's 15 x 15.
    found = {f"enemy {i}": art_rows("enemies.inc", f"Scad{i}Rows", 31) for i in (1, 2, 3)}
    found["interceptor"] = art_rows("interceptor.inc", "InterceptorRows", 15)
    return found


def block_error(shot, scale):
    """Where the field, the screen cut down to whole scale x scale blocks from its top-left
    corner, holds a block that is not of one colour, or the strip beyond it is not black;
    None when neither."""
    line = shot.w * 3
    fw, fh = shot.w // scale * scale, shot.h // scale * scale
    for y0 in range(0, fh, scale):
        row = shot.data[y0 * line:y0 * line + fw * 3]
        for dy in range(1, scale):
            other = shot.data[(y0 + dy) * line:(y0 + dy) * line + fw * 3]
            if other != row:
                x = next(i for i in range(0, fw * 3, 3) if other[i:i + 3] != row[i:i + 3]) // 3
                return f"block at ({x - x % scale},{y0}): row {y0 + dy} differs at x={x}"
        for dx in range(1, scale):
            for c in range(3):
                if row[c::3 * scale] != row[dx * 3 + c::3 * scale]:
                    x = next(x for x in range(0, fw, scale)
                             if row[x * 3:x * 3 + 3] != row[(x + dx) * 3:(x + dx) * 3 + 3])
                    return f"block at ({x},{y0}): column {x + dx} differs"
    for x, y in [(x, y) for y in range(shot.h) for x in range(fw, shot.w)] + \
                [(x, y) for y in range(fh, shot.h) for x in range(fw)]:
        if shot.pixel(x, y) != BLACK:
            return f"({x},{y}) beyond the {fw}x{fh} field is {shot.pixel(x, y)}"
    return None


def palette_error(shot):
    allowed = {bytes(c) for c in PALETTE}
    seen = {shot.data[i:i + 3] for i in range(0, len(shot.data), 3)}
    extra = sorted(tuple(c) for c in seen - allowed)
    return f"colours outside the palette: {extra[:8]}" if extra else None


def field_rows(shot, scale):
    """The field as the battle drew it: the top-left pixel of each block, as RGB rows."""
    rows = []
    for y in range(shot.h // scale):
        start = y * scale * shot.w * 3
        real = shot.data[start:start + shot.w // scale * scale * 3]
        row = bytearray(shot.w // scale * 3)
        for c in range(3):
            row[c::3] = real[c::3 * scale]
        rows.append(bytes(row))
    return rows


def find_picture(image, picture):
    """(left, top) of a whole, uncovered copy of picture in image (both RGB rows), or None."""
    size = len(picture)
    ay, ax = next((y, x) for y, r in enumerate(picture) for x in range(size)
                  if r[x * 3:x * 3 + 3] != bytes(BLACK))
    needle = picture[ay][ax * 3:ax * 3 + 3]
    width = len(image[0]) // 3
    for top in range(len(image) - size + 1):
        row, at = image[top + ay], 0
        while (at := row.find(needle, at)) >= 0:
            left = at // 3 - ax
            if at % 3 == 0 and 0 <= left <= width - size and all(
                    image[top + k][left * 3:(left + size) * 3] == picture[k] for k in range(size)):
                return left, top
            at += 1
    return None


def check_scaled_battle(scale, marker, name, seconds=6.0):
    """Screenshots of a running battle on a field of the screen divided by scale: each in
    uniform scale x scale blocks of the palette's colours, the markers marker x marker at
    the field's launchers; until an enemy and an interceptor have been seen whole, each
    exactly its picture on the field (a 31 x 31 enemy covers 31 * scale real pixels)."""
    seen, deadline, shots = {}, time.monotonic() + seconds, 0
    while True:
        shot = Shot(None if shots else name)
        shots += 1
        for error in (block_error(shot, scale), palette_error(shot)):
            check(error is None, error)
        for base_x in launchers(shot.w // scale):
            error = marker_error(shot, base_x, marker, scale)
            check(error is None, f"{marker} x {marker} marker at x={base_x}: {error}")
        image = field_rows(shot, scale)
        for sprite, picture in SPRITES.items():
            kind = sprite.split()[0]
            if kind not in seen and (at := find_picture(image, picture)):
                seen[kind] = (sprite, at)
        if len(seen) == 2:
            return seen
        missing = " or ".join(sorted({"enemy", "interceptor"} - set(seen)))
        check(time.monotonic() < deadline, f"no whole {missing} in {seconds} s (seen: {seen})")


# ---- tests ------------------------------------------------------------------------

def test_pe_machine():
    """build: Tolvane.scr and the probe are x86-64 Windows programs"""
    # A 32-bit program under wine64 exits 0 without running: it would pass as /a does.
    for path in (SCR, PROBE):
        error = x86_64_error(path)
        check(error is None, error)


SWITCH_ROWS = [
    ("no argument", [], "dialog"),
    ("a word", ["hello"], "dialog"),
    ("/c", ["/c"], "dialog"),
    ("/c:123", ["/c:123"], "dialog"),
    ("-C", ["-C"], "dialog"),
    ("/s", ["/s"], "saver"),
    ("/S", ["/S"], "saver"),
    ("-s", ["-s"], "saver"),
    ("-Sxyz", ["-Sxyz"], "saver"),
    ("/s with more arguments", ["/s", "/p", "1"], "saver"),
    ("/p <hwnd>", ["/p", "<hwnd>"], "preview"),
    ("/P <hwnd>", ["/P", "<hwnd>"], "preview"),
    ("/p alone", ["/p"], 255),
    ("/p 1 2", ["/p", "1", "2"], 255),
    ("/p:123", ["/p:123"], 255),
    ("lone slash", ["/"], 255),
    ("lone dash", ["-"], 255),
    ("/x", ["/x"], 255),
    ("/?", ["/?"], 255),
    ("/a", ["/a"], 0),
    ("/a 12345", ["/a", "12345"], 0),
    ("/A", ["/A"], 0),
]


@pytest.mark.parametrize("args, mode", cases(SWITCH_ROWS))
def test_switch(args, mode):
    """switch"""
    switch_case(args, mode)


def switch_case(args, mode):
    """Starts the saver with args and checks that it runs in mode, or exits with it."""
    if mode == "dialog":
        p = saver(*args)
        wait_window(p, DIALOG_CAPTION, "dialog")
        xdo("key", "Escape")
        expect_exit(p, 0, "dialog closed with Esc")
        expect_file(SYSTEM_INI, None, "Esc")
    elif mode == "saver":
        p, w = start_fullscreen(*args, what=" ".join(args))
        shot = Shot()
        check_fullscreen_geometry(w, shot.w, shot.h)
        xdo("key", "a")
        expect_exit(p, 0, "saver closed with a key")
        expect_file(SYSTEM_INI, b"100\r\n1\r\n", "saver")
    elif mode == "preview":
        parent = Parent(200, 150)
        p = saver(args[0], str(parent.hwnd))
        parent.wait_child("the preview window")
        parent.close()
        expect_exit(p, 0, "preview after its parent closed")
    else:
        # Refused switches and the password mode show nothing: a window or message box
        # would keep the process from ending.
        p = saver(*args)
        expect_exit(p, mode, " ".join(args) or "no argument")
        expect_file(SYSTEM_INI, None, "a start that shows no window")


def junk_arguments(rng, count):
    """Arguments of printable ASCII, quotes, backslashes and a little Japanese."""
    alphabet = [chr(c) for c in range(0x21, 0x7F)] + list(' \\"\'\t') + list("敵の飛来数ｷｬﾝｾﾙ")
    return ["".join(rng.choice(alphabet) for _ in range(rng.randint(1, 40))) for _ in range(count)]


_JUNK = random.Random(20261211)
TRAILING_ROWS = [
    ("/s and junk", ["/s"] + junk_arguments(_JUNK, 3), "saver"),
    ("/c and junk", ["/c"] + junk_arguments(_JUNK, 2), "dialog"),
    ("a word and junk", ["hello"] + junk_arguments(_JUNK, 3), "dialog"),
    ("/x and junk", ["/x"] + junk_arguments(_JUNK, 2), 255),
    ("/p <hwnd> and junk", ["/p", "4242"] + junk_arguments(_JUNK, 2), 255),
    ("/a and two junk arguments", ["/a"] + junk_arguments(_JUNK, 2), 0),
    ("/a and one junk argument", ["/a"] + junk_arguments(_JUNK, 1), 0),
    ("/p and a junk handle", ["/p"] + junk_arguments(_JUNK, 1), "error box"),
]


@pytest.mark.parametrize("args, mode", cases(TRAILING_ROWS))
def test_switch_with_junk(args, mode):
    """switch with random trailing arguments"""
    # Whatever follows the switch, the start-up table decides and nothing crashes (a crash
    # under Wine exits 5).
    if mode == "error box":
        p = saver(*args)
        wait_window(p, "Tolvane", "error box")
        xdo("key", "Return")
        expect_exit(p, 0, "after the error box")
    elif mode in ("saver", "dialog"):
        switch_case(args, mode)
    else:
        p = saver(*args)
        expect_exit(p, mode, "junk arguments")
        expect_file(SYSTEM_INI, None, "a start that shows no window")


def test_preview_child():
    """preview: a child of its parent at the parent's outer size, ignores input, ends with it"""
    parent = Parent(200, 150)
    check((parent.info["w"], parent.info["h"]) == (200, 150), f"probe parent {parent.info}")
    check(parent.info["cw"] < 200 and parent.info["ch"] < 150,
          f"the parent should have a frame: {parent.info}")
    p = saver("/p", str(parent.hwnd))
    child = parent.wait_child("the preview window")
    check(child["class"] == "TolvaneForm", f"preview class {child['class']}")
    check(child["pid"] != parent.info["pid"], "the child belongs to the probe, not the preview")
    check(child["style"] == 0x56000000, f"preview style {child['style']:#x}, expected 0x56000000")
    check((child["w"], child["h"]) == (200, 150),
          f"preview is {child['w']}x{child['h']}, expected the parent's outer 200x150")
    check((child["cw"], child["ch"]) == (200, 150), f"preview client {child['cw']}x{child['ch']}")
    check(child["visible"] == 1, "preview not visible")
    # At the parent's client origin: the parent's frame is left and above of it.
    frame_x = parent.info["x"] + (parent.info["w"] - parent.info["cw"]) // 2
    check(child["x"] == frame_x and child["y"] > parent.info["y"],
          f"preview at ({child['x']},{child['y']}), parent {parent.info}")
    # Input over the preview never closes it.
    cx, cy = child["x"] + 100, child["y"] + 60
    pointer(cx, cy)
    pointer(cx + 5, cy + 7)
    xdo("click", 1)
    xdo("key", "a", "Escape")
    still_runs(p, 1.0, "preview after mouse and keys")
    parent.close()
    expect_exit(p, 0, "preview after its parent closed")
    expect_file(SYSTEM_INI, b"100\r\n1\r\n", "preview on closing")
    shot = Shot()
    check(shot.count(BLACK) == shot.w * shot.h, "something is left on the screen")


def test_preview_once():
    """preview: a second /p is refused while one runs, also for another parent"""
    first, second = Parent(200, 150), Parent(320, 240)
    p = saver("/p", str(first.hwnd))
    first.wait_child("the first preview")
    for parent in (first, second):
        again = saver("/p", str(parent.hwnd))
        expect_exit(again, 255, "a second preview")
    check(second.children() == [], "the refused preview left a window")
    check(len(first.children()) == 1, "the refused preview added a window")
    still_runs(p, 0.2, "the first preview")
    first.close()
    expect_exit(p, 0, "the first preview after its parent closed")
    # The mutex went with the first preview: the next one runs.
    p = saver("/p", str(second.hwnd))
    child = second.wait_child("the next preview")
    check((child["w"], child["h"]) == (320, 240), f"next preview {child['w']}x{child['h']}")
    second.close()
    expect_exit(p, 0, "the next preview after its parent closed")


def test_preview_hidden_parent():
    """preview: shows a hidden parent"""
    parent = Parent(200, 150, hidden=True)
    check(parent.now()["visible"] == 0, "the probe's parent should start hidden")
    p = saver("/p", str(parent.hwnd))
    parent.wait_child("the preview window")
    check(parent.now()["visible"] == 1, "the preview left its parent hidden")
    parent.close()
    expect_exit(p, 0, "preview after its parent closed")


def test_preview_close_requests():
    """preview: drops a queued SC_CLOSE, ends on WM_CLOSE from outside"""
    parent = Parent(200, 150)
    p = saver("/p", str(parent.hwnd))
    child = parent.wait_child("the preview window")
    post(child["hwnd"], WM_SYSCOMMAND, SC_CLOSE)
    still_runs(p, 1.0, "preview after a queued SC_CLOSE")
    post(child["hwnd"], WM_CLOSE, 0)
    expect_exit(p, 0, "preview after WM_CLOSE")
    check(parent.children() == [], "the preview window outlived its process")
    parent.close()


def test_preview_with_others():
    """preview: a running preview blocks neither the full screen saver nor the dialog"""
    parent = Parent(200, 150)
    preview = saver("/p", str(parent.hwnd))
    parent.wait_child("the preview window")
    p, _ = start_fullscreen()
    xdo("key", "a")
    expect_exit(p, 0, "full screen saver beside a preview")
    p = saver("/c")
    wait_window(p, DIALOG_CAPTION, "dialog")
    xdo("key", "Escape")
    expect_exit(p, 0, "dialog beside a preview")
    check(preview.poll() is None, "the preview ended")
    parent.close()
    expect_exit(preview, 0, "preview after its parent closed")


@pytest.mark.parametrize("arg, error", cases([("abc", "abc", "1406"),
                                              ("not a window", "123456789", "1400")]))
def test_preview_error(arg, error):
    """preview: no window under handle"""
    p = saver("/p", arg)
    box_window = wait_window(p, "Tolvane", "error box")
    records = wait_for(lambda: probe_window("box", "Tolvane"), WINDOW_TIMEOUT, "the error box")
    box, *controls = records
    shot = Shot("error-box" if arg == "abc" else None)
    texts = [c["text"] for c in controls if c["class"] == "Static" and c["text"]]
    buttons = [c["text"] for c in controls if c["class"] == "Button"]
    icons = [c for c in controls if c["class"] == "Static" and c["icon"]]
    check(box["class"] == "#32770", f"not a message box: {box}")
    check(buttons == ["OK"], f"buttons {buttons}")
    check(len(texts) == 1 and texts[0].endswith(").") and error in texts[0],
          f"message {texts}, expected the window error {error} and a full stop")
    check(len(icons) == 1, "no icon in the box")
    icon = icons[0]
    reds = sum(1 for y in range(icon["y"], icon["y"] + icon["h"])
               for x in range(icon["x"], icon["x"] + icon["w"])
               if shot.pixel(x, y)[0] > 180 and max(shot.pixel(x, y)[1:]) < 90)
    check(reds > 100, f"the icon is not the red error icon ({reds} red pixels)")
    check(not any(w.name == "frmMain" for w in x_windows(p)), "a saver window is showing")
    check(box_window.w == box["w"], f"X window {box_window} vs box {box}")
    xdo("key", "Return")
    expect_exit(p, 0, "after the error box")


FULLSCREEN_INPUT = [
    ("a key", ["key", "a"], True),
    ("shift alone", ["key", "shift"], True),
    ("one pixel right", ["mousemove", START[0] + 1, START[1]], True),
    ("one pixel up", ["mousemove", START[0], START[1] - 1], True),
    ("left button", ["click", 1], True),
    ("right button", ["click", 3], True),
    ("middle button", ["click", 2], True),
    ("X button 1", ["click", 8], True),
    ("X button 2", ["click", 9], True),
    ("Alt", ["key", "alt"], True),
    ("F10", ["key", "F10"], True),
    ("a move to the start position", ["mousemove", *START], False),
]


@pytest.mark.parametrize("action, closes", cases(FULLSCREEN_INPUT))
def test_fullscreen_input(action, closes):
    """full screen"""
    fullscreen_input(action, closes)


def fullscreen_input(action, closes):
    """The xdotool action on the full-screen saver closes it, or leaves it running."""
    p, _ = start_fullscreen()
    xdo(*action)
    if closes:
        expect_exit(p, 0, "saver after the input")
    else:
        still_runs(p, 1.0, "saver")
        xdo("key", "a")
        expect_exit(p, 0, "saver after a key")
    expect_file(SYSTEM_INI, b"100\r\n1\r\n", "saver on closing")


@pytest.mark.parametrize("value",
                         cases([("1, no password library", 1), ("0", 0), ("2", 2)]))
def test_fullscreen_password(value):
    """full screen with password flag"""
    set_password_flag(value)
    try:
        p, _ = start_fullscreen()
        xdo("key", "a")
        expect_exit(p, 0, "saver with the password flag")
        expect_file(SYSTEM_INI, b"100\r\n1\r\n", "saver on closing")
    finally:
        set_password_flag(None)


SAVED_ROWS = [
    ("no file: the defaults", None, b"100\r\n1\r\n", True),
    ("150 and 0 unchanged, markers hidden", b"150\r\n0\r\n", b"150\r\n0\r\n", False),
    ("flag 255 shows markers, written as -1", b"100\r\n255\r\n", b"100\r\n-1\r\n", True),
    ("flag 2 written back as 2", b"100\r\n2\r\n", b"100\r\n2\r\n", True),
    ("flag 256 hides markers, written as 0", b"100\r\n256\r\n", b"100\r\n0\r\n", False),
]


@pytest.mark.parametrize("initial, expected, markers", cases(SAVED_ROWS))
def test_fullscreen_saves(initial, expected, markers):
    """full screen saves on closing"""
    if initial is not None:
        write(SYSTEM_INI, initial)
    p, _ = start_fullscreen()
    shot = Shot()
    for base_x in launchers(shot.w):
        error = marker_error(shot, base_x) if markers else markers_absent_error(shot)
        check(error is None, f"marker at x={base_x}: {error}")
    xdo("key", "a")
    expect_exit(p, 0, "saver")
    expect_file(SYSTEM_INI, expected, "saver on closing")


def test_fullscreen_syscommands():
    """full screen: drops queued SC_CLOSE and SC_SCREENSAVE, not 0xF061"""
    p, _ = start_fullscreen()
    post("saver", WM_SYSCOMMAND, SC_CLOSE)
    post("saver", WM_SYSCOMMAND, SC_SCREENSAVE)
    still_runs(p, 1.0, "saver after queued SC_CLOSE and SC_SCREENSAVE")
    post("saver", WM_SYSCOMMAND, SC_CLOSE + 1)
    expect_exit(p, 0, "saver after a queued 0xF061")
    expect_file(SYSTEM_INI, b"100\r\n1\r\n", "saver on closing")


def test_fullscreen_saves_loaded():
    """full screen: writes back what it loaded, not what the file holds at the end"""
    write(SYSTEM_INI, b"150\r\n0\r\n")
    p, _ = start_fullscreen()
    write(SYSTEM_INI, b"77\r\n1\r\n")
    xdo("key", "a")
    expect_exit(p, 0, "saver")
    expect_file(SYSTEM_INI, b"150\r\n0\r\n", "saver on closing")


def test_fullscreen_empty_file():
    """full screen: an empty settings file gives limit 0, no enemy at all, written as 0"""
    write(SYSTEM_INI, b"")
    p, _ = start_fullscreen()
    time.sleep(2.0)
    shot = Shot()
    sprites = shot.count(SILVER) + shot.count(GREY) + shot.count(RED)
    check(sprites == 0, f"{sprites} sprite pixels with an enemy limit of 0")
    xdo("key", "a")
    expect_exit(p, 0, "saver")
    expect_file(SYSTEM_INI, b"0\r\n1\r\n", "saver on closing")


def test_fullscreen_battle():
    """full screen: the battle after 3 s"""
    p, w = start_fullscreen()
    time.sleep(2.5)
    shot = Shot("battle")
    check_fullscreen_geometry(w, shot.w, shot.h)
    black = shot.count(BLACK)
    check(black > shot.w * shot.h * 0.7, f"only {black} black pixels: not a black field")
    for base_x in launchers(shot.w):
        error = marker_error(shot, base_x)
        check(error is None, f"launcher marker at x={base_x}: {error}")
    above = shot.h - 16
    for colour, least in ((RED, 32), (SILVER, 20), (GREY, 20)):
        n = shot.count(colour, 0, above)
        check(n >= least, f"{n} pixels of {colour} above the ground: no sprites")
    xdo("key", "a")
    expect_exit(p, 0, "saver")


def enemy_top(shot):
    """Top row and width of the one enemy on the field, None when there is none."""
    pixels = shot.find(SILVER) + shot.find(GREY)
    if not pixels:
        return None
    xs, ys = [x for x, _ in pixels], [y for _, y in pixels]
    check(max(xs) - min(xs) < 40 and max(ys) - min(ys) < 40,
          f"enemy pixels spread over {min(xs)}..{max(xs)} x {min(ys)}..{max(ys)}: "
          "more than one enemy")
    return min(ys)


def test_fullscreen_one_enemy(record_property):
    """full screen: enemy limit 5 keeps one enemy at a time, falling at 100 ticks a second"""
    write(SYSTEM_INI, b"5\r\n1\r\n")
    p, _ = start_fullscreen()
    seen = []
    deadline = time.monotonic() + 4.0
    while time.monotonic() < deadline:
        shot = Shot()
        seen.append((shot.time, enemy_top(shot)))
    xdo("key", "a")
    expect_exit(p, 0, "saver")
    expect_file(SYSTEM_INI, b"5\r\n1\r\n", "saver on closing")
    # Enemies fall one pixel a tick at the start level: their fall over time between
    # two shots of the same enemy is the tick rate.
    fell = elapsed = 0.0
    for (t0, y0), (t1, y1) in zip(seen, seen[1:]):
        if y0 is not None and y1 is not None and 0 < y1 - y0 < 200:
            fell += y1 - y0
            elapsed += t1 - t0
    check(sum(1 for _, y in seen if y is not None) >= 3, f"hardly any enemy in {len(seen)} shots")
    check(fell > 0, "no enemy was seen falling")
    rate = fell / elapsed
    record_property("info", f"measured tick rate: about {rate:.0f} ticks per second "
                            f"({fell:.0f} px of fall in {elapsed:.2f} s over {len(seen)} shots)")
    # 100 a second, whatever the system timer's granularity; the shots' times are good to
    # a few per cent.
    check(94 <= rate <= 106, f"{rate:.1f} ticks a second, expected 100")


# ---- resting ----------------------------------------------------------------------
# The saver's window gets the power-setting changes as Windows sends them (the probe puts
# a POWERBROADCAST_SETTING in the saver's memory and sends WM_POWERBROADCAST); the saver
# tells the ticks it has run through its registered message.

WM_DISPLAYCHANGE = 0x007E
TICK_RATE = (94, 106)  # 100 a second within a few per cent


def probe_line(*args):
    r = subprocess.run(["wine", PROBE, *map(str, args)], env=WINE_ENV, capture_output=True,
                       timeout=60, start_new_session=True)
    line = r.stdout.decode("utf-8", "replace").strip()
    check(r.returncode == 0, f"probe {' '.join(map(str, args))}: {line}")
    kind, *pairs = line.split()
    values = {k: float(v) for k, v in (p.split("=", 1) for p in pairs)}
    values["kind"] = kind
    return values


def power(target, setting, value, length=4, wait_ms=0):
    """Sends a power-setting change; the ticks run before it and wait_ms after, and the
    milliseconds from the sending to the second count."""
    sent = probe_line("power", target, setting, value, length, wait_ms)
    check(sent["answer"] == 1, f"WM_POWERBROADCAST answered {sent['answer']:.0f}, expected TRUE")
    return sent


def ticks_in(target, ms):
    """(ticks run in about ms milliseconds, the milliseconds measured)."""
    t = probe_line("ticks", target, ms)
    check(t["first"] >= 0 and t["last"] >= 0, f"the saver does not tell its ticks: {t}")
    return t["last"] - t["first"], t["ms"]


def cpu_seconds(p):
    """The process's user and system time so far, in seconds."""
    with open(f"/proc/{p.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def check_rate(target, what):
    """100 ticks a second over 2 s; on a busy machine a stall of the saver drops ticks past
    its catch-up, so a second and a third span may show it."""
    seen = []
    for _ in range(3):
        count, ms = ticks_in(target, 2000)
        rate = count * 1000 / ms
        if TICK_RATE[0] <= rate <= TICK_RATE[1]:
            return rate
        seen.append(f"{count:.0f} in {ms:.0f} ms")
    raise Failure(f"{what}: ticks {', '.join(seen)}; expected 100 a second")


def check_rests(target, p, seconds, what, shots=None):
    """No tick, no pixel changed and hardly any CPU over seconds; returns the CPU share.
    With shots, the screenshots are kept under that name."""
    before, cpu0 = Shot(shots and shots + "-first"), cpu_seconds(p)
    count, ms = ticks_in(target, int(seconds * 1000))
    share = (cpu_seconds(p) - cpu0) * 1000 / ms
    after = Shot(shots and shots + "-last")
    check(count == 0, f"{what}: {count:.0f} ticks in {ms:.0f} ms")
    check(before.data == after.data, f"{what}: the screen changed")
    # Near zero: the saver waits for messages alone. Running, it costs several times this.
    check(share < 0.02, f"{what}: {share:.1%} of a core over {ms / 1000:.1f} s")
    return share


def lit(shot):
    return shot.w * shot.h - shot.count(BLACK)


def check_wakes(target, setting, value, what):
    """After the change that ends the rest, no burst of ticks and then 100 a second."""
    woken = power(target, setting, value, wait_ms=300)
    count = woken["after"] - woken["before"]
    # One tick each 10 ms from the wake on, the first one period after it: a burst of
    # catch-up ticks would show as more.
    most = woken["ms"] // 10 + 1
    check(count <= most, f"{what}: {count:.0f} ticks in the first {woken['ms']:.0f} ms, "
                         f"at most {most:.0f} without a burst")
    return check_rate(target, what)


REST_ROWS = [
    ("display off, then on", "display", 0, 1),
    ("display off, then dimmed", "display", 0, 2),
    ("battery saver on, then off", "battery", 1, 0),
    ("energy saver standard, then off", "energy", 1, 0),
    ("energy saver high savings, then off", "energy", 2, 0),
]


@pytest.mark.parametrize("setting, rest, wake", cases(REST_ROWS))
def test_fullscreen_rests(setting, rest, wake, record_property):
    """full screen rests: no tick, no pixel, no CPU; then 100 ticks a second, no burst"""
    p, _ = start_fullscreen()
    cpu0 = cpu_seconds(p)
    count, ms = ticks_in("saver", 2000)
    running = (cpu_seconds(p) - cpu0) * 1000 / ms
    check(count > 0, "no tick before resting")
    power("saver", setting, rest)
    resting = check_rests("saver", p, 4.0, "resting", shots=f"resting-{setting}-{rest}")
    rate = check_wakes("saver", setting, wake, "woken")
    record_property("info", f"{setting} {rest} then {wake}: {running:.1%} of a core running, "
                            f"{resting:.2%} resting; woken, {rate:.1f} ticks a second")
    xdo("key", "a")
    expect_exit(p, 0, "saver after resting")


NO_REST_ROWS = [
    ("display dimmed", "display", 2, 4),
    ("display on", "display", 1, 4),
    ("battery saver off", "battery", 0, 4),
    ("energy saver off", "energy", 0, 4),
    ("display off, a value it does not know", "display", 7, 4),
    ("a setting it does not rest by", "other", 0, 4),
    ("display off in too short a structure", "display", 0, 2),
    ("no structure at all", "none", 0, 4),
]


@pytest.mark.parametrize("setting, value, length", cases(NO_REST_ROWS))
def test_fullscreen_keeps_running(setting, value, length):
    """full screen keeps running"""
    p, _ = start_fullscreen()
    power("saver", setting, value, length)
    check_rate("saver", "after the change")
    xdo("key", "a")
    expect_exit(p, 0, "saver")


def test_fullscreen_rests_while_any_holds():
    """full screen rests while the display is off or any saving holds, whichever ends first"""
    p, _ = start_fullscreen()
    power("saver", "display", 0)
    power("saver", "battery", 1)
    power("saver", "energy", 1)
    for setting, value, what in (("display", 1, "display on, both savers on"),
                                 ("energy", 0, "battery saver still on")):
        power("saver", setting, value)
        check_rests("saver", p, 1.5, what)
    check_wakes("saver", "battery", 0, "all ended")
    xdo("key", "a")
    expect_exit(p, 0, "saver")


def test_fullscreen_layout_waits_for_display():
    """full screen: a change of monitors while the display is off is laid out once it is on"""
    p, _ = start_fullscreen()
    time.sleep(2.0)  # a busy field
    power("saver", "display", 0)
    post("saver", WM_DISPLAYCHANGE, 0)
    busy = Shot()
    check_rests("saver", p, 2.0, "monitors changed, display off")
    power("saver", "display", 1, wait_ms=200)
    fresh = Shot()
    # The layout starts a new battle on a cleared field: far fewer pixels lit than before.
    lit_busy, lit_fresh = lit(busy), lit(fresh)
    check(lit_fresh < lit_busy / 2,
          f"{lit_fresh} pixels lit after waking, {lit_busy} before: no new battle")
    check_rate("saver", "display on")
    xdo("key", "a")
    expect_exit(p, 0, "saver")


def test_preview_rests():
    """preview rests and wakes as the full screen does"""
    holder = Parent(200, 150, hidden=True)  # under the desktop the preview can be seen
    p = saver("/p", holder.desktop())
    window = wait_for(lambda: probe_window("window", "TolvaneForm"), WINDOW_TIMEOUT,
                      "the preview window")[0]
    target = window["hwnd"]
    time.sleep(1.0)
    check_rate(target, "preview running")
    power(target, "display", 0)
    check_rests(target, p, 3.0, "preview, display off")
    check_wakes(target, "display", 1, "preview, display on")
    power(target, "energy", 1)
    check_rests(target, p, 2.0, "preview, energy saver on")
    check_wakes(target, "energy", 0, "preview, energy saver off")
    post(target, WM_CLOSE, 0)
    expect_exit(p, 0, "preview after WM_CLOSE")
    holder.close()


def test_never_keeps_display_on():
    """build: Tolvane.scr listens to the power settings and never asks to keep the display on"""
    with open(SCR, "rb") as f:
        program = f.read()
    # A call imported or looked up by name leaves its name in the program.
    check(b"RegisterPowerSettingNotification" in program, "no power-setting registration")
    for name in (b"SetThreadExecutionState", b"PowerSetRequest", b"PowerCreateRequest"):
        check(name not in program, f"Tolvane.scr names {name.decode()}")


# Dialog cases: the settings file before, the steps, the file expected after (None: no
# file; "same": as before). A step is an xdotool key list or a check of the dialog.
def shows(limit_pos, label, checked):
    def verify(d):
        check(d.track["pos"] == limit_pos, f"track bar at {d.track['pos']}, expected {limit_pos}")
        check(d.label["text"] == LIMIT_LABEL + str(label),
              f"label '{d.label['text']}', expected '{LIMIT_LABEL}{label}'")
        check(d.check_box["check"] == checked, f"check box {d.check_box['check']}")
    return verify


def focus_on(name):
    def verify(d):
        f = d.focused()
        check(f is not None and f["hwnd"] == getattr(d, name)["hwnd"],
              f"focus on {f and (f['class'], f['text'])}, expected the {name}")
    return verify


def pause(d):
    time.sleep(1.0)


def close_box(d):
    w = d.window
    pointer(w["x"] + w["w"] - 14, w["y"] + 11)
    xdo("click", 1)


DIALOG_ROWS = [
    ("defaults, Enter stores 100 and 1", None,
     [shows(100, 100, 1), ["Return"]], b"100\r\n1\r\n"),
    ("Esc stores nothing", None, [["Escape"]], None),
    ("Esc after changes keeps the file", b"150\r\n0\r\n",
     [shows(150, 150, 0), ["space", "Tab", "Right"], ["Escape"]], "same"),
    ("Right on the track bar stores 101", None,
     [["Tab"], focus_on("track"), ["Right"], shows(101, 101, 1), ["Return"]],
     b"101\r\n1\r\n"),
    ("Page Down stores 150", None,
     [["Tab", "Next"], shows(150, 150, 1), ["Return"]], b"150\r\n1\r\n"),
    ("End then Left stores 255", None, [["Tab", "End", "Left", "Return"]], b"255\r\n1\r\n"),
    ("stored 5 shows 10, OK stores 10", b"5\r\n1\r\n",
     [shows(10, 5, 1), ["Return"]], b"10\r\n1\r\n"),
    ("stored 300 shows 256, OK stores 256", b"300\r\n1\r\n",
     [shows(256, 300, 1), ["Return"]], b"256\r\n1\r\n"),
    ("empty file shows 0 at 10", b"", [shows(10, 0, 1), ["Return"]], b"10\r\n1\r\n"),
    ("stored flag 2 is ticked, OK stores 1", b"100\r\n2\r\n",
     [shows(100, 100, 1), ["Return"]], b"100\r\n1\r\n"),
    ("stored flag 0 clears the box", b"120\r\n0\r\n",
     [shows(120, 120, 0), ["Return"]], b"120\r\n0\r\n"),
    ("space on the check box stores 0", None,
     [focus_on("check_box"), ["space"], shows(100, 100, 0), ["Return"]], b"100\r\n0\r\n"),
    ("Enter on OK stores", None, [["space", "Tab", "Tab"], focus_on("ok"), ["Return"]],
     b"100\r\n0\r\n"),
    ("Tab to Cancel and Enter stores nothing", b"5\r\n1\r\n",
     [["space", "Tab", "Tab", "Tab"], focus_on("cancel"), ["Return"]], "same"),
    ("Alt+F4 stores nothing", None, [["space", "Tab", "Right"], ["alt+F4"]], None),
    ("Enter and Esc with Shift, Ctrl or Alt do nothing", None,
     [["shift+Return", "ctrl+Return", "alt+Return", "shift+Escape", "ctrl+Escape"], pause,
      shows(100, 100, 1), ["Return"]], b"100\r\n1\r\n"),
    ("Shift+Enter and Ctrl+Enter on OK do nothing", None,
     [["Tab", "Tab"], focus_on("ok"), ["shift+Return", "ctrl+Return"], pause, focus_on("ok"),
      ["Escape"]], None),
    ("the close box stores nothing", None, [["Tab", "Right"], close_box], None),
]


@pytest.mark.parametrize("initial, steps, expected", cases(DIALOG_ROWS))
def test_dialog_case(initial, steps, expected):
    """dialog"""
    if initial is not None:
        write(SYSTEM_INI, initial)
    p = saver()
    wait_window(p, DIALOG_CAPTION, "dialog")
    # Shown and ready: the check box, first in tab order, has the focus.
    retry(lambda: focus_on("check_box")(read_dialog()))
    for step in steps:
        if isinstance(step, list):
            xdo("key", "--delay", "60", *step)
        else:
            retry(lambda: step(read_dialog()))
    expect_exit(p, 0, "dialog")
    expect_file(SYSTEM_INI, initial if expected == "same" else expected, "dialog")
    expect_file(USER_INI, None, "dialog")


def test_dialog_look():
    """dialog: look"""
    p = saver("/c")
    wait_window(p, DIALOG_CAPTION, "dialog")
    d = read_dialog()
    shot = Shot("dialog")
    w = d.window
    check(w["text"] == DIALOG_CAPTION, f"caption {w['text']}")
    check(abs((w["x"] + w["w"] // 2) - shot.w // 2) <= 1 and
          abs((w["y"] + w["h"] // 2) - shot.h // 2) <= 1, f"dialog not centred: {w}")
    # Grey dialog face, not the black desktop, inside the window.
    face = shot.pixel(w["x"] + w["w"] // 2, w["y"] + w["h"] - 10)
    check(face != BLACK and len(set(face)) == 1, f"dialog face {face}")
    icon = next(c for c in d.controls if c["class"] == "Static" and c["icon"])
    colours = {shot.pixel(x, y) for y in range(icon["y"], icon["y"] + 32)
               for x in range(icon["x"], icon["x"] + 32)}
    check(len(colours) >= 4, f"the program icon has only {len(colours)} colours")
    xdo("key", "Escape")
    expect_exit(p, 0, "dialog")


def test_dialog_reactivated():
    """dialog: each activation puts the focus on the check box"""
    p = saver("/c")
    window = wait_window(p, DIALOG_CAPTION, "dialog")
    retry(lambda: focus_on("check_box")(read_dialog()))
    xdo("key", "Tab")
    retry(lambda: focus_on("track")(read_dialog()))
    other = Parent(200, 150)  # another program's window takes the activation
    wait_for(lambda: xdo("getwindowfocus") != window.id, 5, "another window to take the focus")
    w = read_dialog().window
    pointer(w["x"] + w["w"] // 2, (w["y"] + w["oy"]) // 2)  # on the caption
    xdo("click", 1)
    retry(lambda: focus_on("check_box")(read_dialog()))
    xdo("key", "space")
    retry(lambda: shows(100, 100, 0)(read_dialog()))
    xdo("key", "Return")
    expect_exit(p, 0, "dialog")
    expect_file(SYSTEM_INI, b"100\r\n0\r\n", "dialog")
    other.close()


# ---- the dialog in the user's language ---------------------------------------------

# Each language's texts as the dialog must show them: caption, the two lines beside the
# icon, the check box, the limit label before its number, OK and Cancel.
LANGUAGE_TEXTS = {
    "English": ("Tolvane Settings", "Tolvane screen saver",
                "Shoots down enemy missiles as they fall", "Show launchers", "Enemy missiles: ",
                "OK", "Cancel"),
    "Japanese": (DIALOG_CAPTION, "Ventrel　スクリーンセーバー", "落ちてくる敵ミサイルを迎撃します",
                 "発射台の表示", LIMIT_LABEL, "OK", "ｷｬﾝｾﾙ"),
    "German": ("Tolvane-Einstellungen", "Tolvane-Bildschirmschoner",
               "Fängt herabfallende feindliche Raketen ab", "Abschussrampen anzeigen",
               "Feindliche Raketen: ", "OK", "Abbrechen"),
    "French": ("Paramètres de Tolvane", "Écran de veille Tolvane",
               "Intercepte les missiles ennemis qui tombent", "Afficher les rampes de lancement",
               "Missiles ennemis\u00a0: ", "OK", "Annuler"),
    "Spanish": ("Configuración de Tolvane", "Protector de pantalla Tolvane",
                "Intercepta los misiles enemigos que caen", "Mostrar las lanzaderas",
                "Misiles enemigos: ", "Aceptar", "Cancelar"),
    "Brazilian Portuguese": ("Configurações do Tolvane", "Proteção de tela Tolvane",
                             "Intercepta os mísseis inimigos que caem",
                             "Mostrar as bases de lançamento", "Mísseis inimigos: ", "OK",
                             "Cancelar"),
    "Italian": ("Impostazioni di Tolvane", "Screen saver Tolvane",
                "Intercetta i missili nemici in caduta", "Mostra le rampe di lancio",
                "Missili nemici: ", "OK", "Annulla"),
    "Russian": ("Параметры Tolvane", "Заставка Tolvane", "Перехватывает падающие вражеские ракеты",
                "Показывать пусковые установки", "Вражеских ракет: ", "ОК", "Отмена"),
    "Simplified Chinese": ("Tolvane 设置", "Tolvane 屏幕保护程序", "拦截落下的敌方导弹", "显示发射台",
                           "敌方导弹数：", "确定", "取消"),
    "Korean": ("Tolvane 설정", "Tolvane 화면 보호기", "떨어지는 적 미사일을 요격합니다", "발사대 표시",
               "적 미사일 수: ", "확인", "취소"),
}
# Wine 8 takes the display language from LC_ALL, generated or not (from LANG only when
# the locale is generated).
LOCALES = {"English": "en_US.UTF-8", "Japanese": "ja_JP.UTF-8", "German": "de_DE.UTF-8",
           "French": "fr_FR.UTF-8", "Spanish": "es_ES.UTF-8",
           "Brazilian Portuguese": "pt_BR.UTF-8", "Italian": "it_IT.UTF-8",
           "Russian": "ru_RU.UTF-8", "Simplified Chinese": "zh_CN.UTF-8",
           "Korean": "ko_KR.UTF-8"}
SHIFTJIS_CHARSET, DEFAULT_CHARSET = 128, 1
BS_TYPEMASK, BS_AUTOCHECKBOX = 0xF, 3


def dialog_font(language, dpi):
    """The font the dialog's texts must be in: the forms' own for Japanese, the system's
    dialog font at 8 points for the others (face, LOGFONT height, character set)."""
    if language == "Japanese":
        return "ＭＳ Ｐゴシック", -mul_div(15, dpi, 120), SHIFTJIS_CHARSET
    return "MS Shell Dlg 2", -mul_div(8, dpi, 72), DEFAULT_CHARSET


def read_measured_dialog(language, dpi, env):
    """The dialog's window and controls, each with its text's size in the font it must
    be in."""
    face, height, charset = dialog_font(language, dpi)
    def read():
        r = subprocess.run(["wine", PROBE, "window", "TolvaneForm", quote(face), str(height),
                            str(charset)], env=env, capture_output=True, timeout=30,
                           start_new_session=True)
        lines = r.stdout.decode("utf-8", "replace").splitlines()
        if r.returncode != 0 or not lines or not lines[0].startswith("window "):
            return None
        return [record(line) for line in lines]
    window, *controls = wait_for(read, WINDOW_TIMEOUT, "the dialog")
    for c in controls:
        c["tw"], c["th"] = map(int, c["extent"].split("x"))
    return window, controls


def fit_errors(window, controls, dpi):
    """Where a text does not fit its control, or a control its dialog or its neighbour."""
    errors = []
    for c in controls:
        name, (w, h), (tw, th) = c["text"] or c["class"], (c["w"], c["h"]), (c["tw"], c["th"])
        left, top = c["x"] - window["ox"], c["y"] - window["oy"]
        if left < 0 or top < 0 or left + w > window["cw"] or top + h > window["ch"]:
            errors.append(f"'{name}' at {left},{top} {w}x{h} outside the client "
                          f"{window['cw']}x{window['ch']}")
        if c["class"] == "Static" and c["text"]:
            # A label takes the size of its text: in another font it would not match.
            if (w, h) != (tw, th):
                errors.append(f"label '{name}' is {w}x{h}, its text {tw}x{th}")
        elif c["class"] == "Button" and c["style"] & BS_TYPEMASK == BS_AUTOCHECKBOX:
            box = mul_div(16, dpi, 96)  # the box and the gap before the text
            if box + tw > w or th > h:
                errors.append(f"check box '{name}' is {w}x{h}, needs {box + tw}x{th}")
        elif c["class"] == "Button":
            glyph = 16 + mul_div(8, dpi, 96)  # the glyph and the edges
            if glyph + tw > w or th > h:
                errors.append(f"button '{name}' is {w}x{h}, needs {glyph + tw}x{th}")
    for i, a in enumerate(controls):
        for b in controls[i + 1:]:
            if (a["x"] < b["x"] + b["w"] and b["x"] < a["x"] + a["w"] and
                    a["y"] < b["y"] + b["h"] and b["y"] < a["y"] + a["h"]):
                errors.append(f"'{a['text'] or a['class']}' overlaps '{b['text'] or b['class']}'")
    return errors


# ---- the Japanese dialog's layout at each density -----------------------------------

LAYOUT_DPIS = (96, 120, 144, 192)
LAYOUT_SEEN = {}  # dpi -> the Japanese dialog as read there, for the next density's test


def japanese_dialog(dpi):
    """The Japanese dialog at dpi, once per density: its window, its controls (each with
    its text's extent in the dialog's font) and the screen's size."""
    if dpi not in LAYOUT_SEEN:
        set_dpi(dpi)
        try:
            p = saver("/c")
            wait_window(p, DIALOG_CAPTION, "dialog")
            window, controls = read_measured_dialog("Japanese", dpi, WINE_ENV)
            shot = Shot(f"dialog-{dpi}dpi")
            xdo("key", "Escape")
            expect_exit(p, 0, "dialog")
        finally:
            set_dpi(None)
        LAYOUT_SEEN[dpi] = window, controls, (shot.w, shot.h)
    return LAYOUT_SEEN[dpi]


def bounds(c):
    """A window's left, top, right and bottom on the screen."""
    return c["x"], c["y"], c["x"] + c["w"], c["y"] + c["h"]


RELATIONS = {
    "left of": lambda a, b: a[2] <= b[0],
    "above": lambda a, b: a[3] <= b[1],
    "in the row of": lambda a, b: a[1] < b[3] and b[1] < a[3],
    "aligned left with": lambda a, b: a[0] == b[0],
    "as wide as": lambda a, b: a[2] - a[0] == b[2] - b[0],
}
# The form's order: the icon at the top left with the two lines to its right, below them
# the check box, the limit's label and its track bar in a column, and OK above Cancel to
# their right.
LAYOUT_ORDER = [
    ("icon", "left of", "title"), ("icon", "in the row of", "title"),
    ("icon", "left of", "subtitle"), ("title", "above", "subtitle"),
    ("icon", "above", "check box"), ("subtitle", "above", "check box"),
    ("check box", "above", "limit label"), ("limit label", "above", "track bar"),
    ("check box", "aligned left with", "limit label"),
    ("check box", "aligned left with", "track bar"),
    ("subtitle", "above", "OK"), ("check box", "left of", "OK"),
    ("limit label", "left of", "OK"), ("track bar", "left of", "OK"),
    ("OK", "above", "Cancel"), ("OK", "aligned left with", "Cancel"),
    ("OK", "as wide as", "Cancel"),
]


@pytest.mark.parametrize("dpi", cases([(f"{dpi} dpi", dpi) for dpi in LAYOUT_DPIS]))
def test_dialog_layout(dpi):
    """dialog: layout at the screen's density"""
    window, controls, (screen_w, screen_h) = japanese_dialog(dpi)
    w = window
    check(w["text"] == DIALOG_CAPTION, f"caption {w['text']}")
    check(abs((w["x"] + w["w"] // 2) - screen_w // 2) <= 1 and
          abs((w["y"] + w["h"] // 2) - screen_h // 2) <= 1, f"dialog not centred: {w}")
    _, title, subtitle, markers, limit, ok, cancel = LANGUAGE_TEXTS["Japanese"]
    icons = [c for c in controls if c.get("icon")]
    check(len(icons) == 1, f"icons {icons}")
    by_text = {c["text"]: c for c in controls if not c.get("icon")}
    want = {"title": title, "subtitle": subtitle, "check box": markers,
            "limit label": limit + "100", "track bar": "", "OK": ok, "Cancel": cancel}
    check(sorted(by_text) == sorted(want.values()), f"controls {sorted(by_text)}")
    role = {name: bounds(by_text[text]) for name, text in want.items()}
    role["icon"] = bounds(icons[0])
    # Inside the client area, none over another, each text within its control.
    errors = fit_errors(window, controls, dpi)
    check(not errors, "; ".join(errors))
    for name, (left, top, right, bottom) in role.items():
        check(right > left and bottom > top, f"'{name}' is {right - left}x{bottom - top}")
    check((icons[0]["w"], icons[0]["h"]) == (32, 32),
          f"the icon is {icons[0]['w']}x{icons[0]['h']}, expected its own 32x32")
    corner = role["icon"]
    check(all(corner[0] <= b[0] and corner[1] <= b[1] for b in role.values()),
          f"the icon at {corner} is not at the top left of {role}")
    for a, relation, b in LAYOUT_ORDER:
        check(RELATIONS[relation](role[a], role[b]),
              f"'{a}' at {role[a]} is not {relation} '{b}' at {role[b]}")
    t = next(c for c in controls if c["class"] == "msctls_trackbar32")
    check((t["min"], t["max"], t["page"], t["line"], t["pos"]) == (10, 256, 50, 1, 100),
          f"track bar {t}")
    # Denser, the dialog is larger both ways.
    at = LAYOUT_DPIS.index(dpi)
    if at > 0:
        lower = LAYOUT_DPIS[at - 1]
        before = japanese_dialog(lower)[0]
        check(w["cw"] > before["cw"] and w["ch"] > before["ch"],
              f"client {w['cw']}x{w['ch']} at {dpi} dpi, {before['cw']}x{before['ch']} at "
              f"{lower}")


def dialog_in_language(language, locale, dpi, keys, expected, shot=None):
    """The dialog under a locale at a density: its caption and texts are the language's,
    each text fits, and the keys end it with the settings file expected."""
    caption, title, subtitle, markers, limit, ok, cancel = LANGUAGE_TEXTS[language]
    env = dict(WINE_ENV, LC_ALL=locale)
    set_dpi(dpi)
    try:
        p = wine([SCR, "/c"], env=env)
        wait_window(p, caption, f"dialog in {language}")
        window, controls = read_measured_dialog(language, dpi, env)
        if shot:
            Shot(shot)
        check(window["text"] == caption, f"caption {window['text']!r}, expected {caption!r}")
        texts = sorted(c["text"] for c in controls if c["text"])
        want = sorted([title, subtitle, markers, limit + "100", ok, cancel])
        check(texts == want, f"texts {texts}, expected {want}")
        errors = fit_errors(window, controls, dpi)
        check(not errors, f"at {dpi} dpi: " + "; ".join(errors))
        for step in keys:
            if isinstance(step, str):
                # The label follows the track bar in this language too.
                retry(lambda: check(any(c["text"] == limit + step for c in
                                        read_measured_dialog(language, dpi, env)[1]),
                                    f"no label '{limit}{step}'"))
            else:
                xdo("key", "--delay", "60", *step)
        expect_exit(p, 0, f"dialog in {language}")
        expect_file(SYSTEM_INI, expected, f"dialog in {language}")
    finally:
        set_dpi(None)


# At 96 dpi Right moves the track bar and OK stores; at 192 a change and Esc store
# nothing.
STORE = [["Tab", "Right"], "101", ["Return"]]
CANCEL = [["space", "Tab", "Right"], "101", ["Escape"]]
LANGUAGE_ROWS = [row for language, locale in LOCALES.items() for row in (
    (f"{language}, 96 dpi, OK", language, locale, 96, STORE, b"101\r\n1\r\n"),
    (f"{language}, 192 dpi, Esc", language, locale, 192, CANCEL, None))]


@pytest.mark.parametrize("language, locale, dpi, keys, expected", cases(LANGUAGE_ROWS))
def test_dialog_language(language, locale, dpi, keys, expected):
    """dialog in the user's language"""
    dialog_in_language(language, locale, dpi, keys, expected,
                       shot=f"dialog-{locale.split('.')[0]}-{dpi}dpi")


@pytest.mark.parametrize("language, locale", cases([
    ("Austrian German finds German", "German", "de_AT.UTF-8"),
    ("Canadian French finds French", "French", "fr_CA.UTF-8"),
    ("Mexican Spanish finds Spanish", "Spanish", "es_MX.UTF-8"),
    ("Dutch, not among them, gets English", "English", "nl_NL.UTF-8"),
    ("European Portuguese gets English", "English", "pt_PT.UTF-8"),
    ("an unknown locale gets English", "English", "xx_YY.UTF-8"),
    ("a malformed locale gets English", "English", "not a locale"),
    ("an empty locale gets English", "English", ""),
]))
def test_dialog_locale(language, locale):
    """dialog: a locale's language"""
    dialog_in_language(language, locale, 96, [["Escape"]], None)


# The string tables' languages: English (US), Japanese, German, French, Spanish, Italian
# (each for the language as a whole), Brazilian Portuguese, Russian, Simplified Chinese
# and Korean.
TABLE_LANGUAGES = {0x0409, 0x0411, 0x0007, 0x000C, 0x000A, 0x0010, 0x0416, 0x0419, 0x0804,
                   0x0412}


def test_string_tables():
    """build: Tolvane.scr's string tables hold the ten languages, each with every text"""
    r = subprocess.run(["wine", PROBE, "strings", SCR], env=WINE_ENV, capture_output=True,
                       timeout=30, start_new_session=True)
    rows = [record(line) for line in r.stdout.decode("utf-8", "replace").splitlines()
            if line.startswith("strings ")]
    check(r.returncode == 0 and rows, f"probe strings: {r.stdout!r}")
    dialog = {int(row["lang"], 16): int(row["texts"]) for row in rows if row["block"] != "1"}
    check(set(dialog) == TABLE_LANGUAGES,
          f"languages {sorted(map(hex, dialog))}, expected {sorted(map(hex, TABLE_LANGUAGES))}")
    counts = set(dialog.values())
    check(len(counts) == 1 and counts.pop() > 0, f"texts per language {dialog}")


# The Japanese dialog as it was before the other languages came, at 96 and 192 dpi.
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


@pytest.mark.parametrize("dpi", cases([(f"{dpi} dpi", dpi) for dpi in (96, 192)]))
def test_dialog_japanese_unchanged(dpi):
    """dialog: the Japanese one, pixel for pixel as before"""
    set_dpi(dpi)
    try:
        p = saver("/c")
        wait_window(p, DIALOG_CAPTION, "dialog")
        retry(lambda: focus_on("check_box")(read_dialog()))
        w = read_dialog().window
        name = f"dialog-ja-{dpi}dpi"
        shot = Shot()
        got = b"".join(shot.data[((w["y"] + y) * shot.w + w["x"]) * 3:
                                 ((w["y"] + y) * shot.w + w["x"] + w["w"]) * 3]
                       for y in range(w["h"]))
        if SHOTS:  # the dialog alone, to compare by eye
            os.makedirs(SHOTS, exist_ok=True)
            subprocess.run(["/usr/bin/convert", "-size", f"{w['w']}x{w['h']}", "-depth", "8",
                            "rgb:-", os.path.join(SHOTS, name + ".png")], input=got, timeout=30)
        golden = os.path.join(GOLDEN, name + ".png")
        want = subprocess.run(["/usr/bin/convert", golden, "-depth", "8", "rgb:-"],
                              capture_output=True, timeout=30).stdout
        size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", golden],
                              capture_output=True, text=True, timeout=30).stdout.split()
        check(size == [str(w["w"]), str(w["h"])], f"dialog {w['w']}x{w['h']}, before {size}")
        differ = sum(a != b for a, b in zip(got, want))
        check(len(got) == len(want) and differ == 0,
              f"{differ} of {len(want)} colour bytes differ from {golden}")
        xdo("key", "Escape")
        expect_exit(p, 0, "dialog")
    finally:
        set_dpi(None)


# Screen density and the pixel scale it gives: the field is laid out as on a screen of
# dpi / scale.
SCALE_ROWS = [(f"{dpi} dpi, {scale}x", dpi, scale)
              for dpi, scale in ((96, 1), (120, 1), (144, 1), (168, 2), (192, 2), (288, 3))]


@pytest.mark.parametrize("dpi, scale", cases(SCALE_ROWS))
def test_fullscreen_markers_dpi(dpi, scale):
    """full screen: markers follow the screen's density"""
    # The field is laid out as on a screen of dpi / scale: the markers follow that
    # density, as every form's components do.
    field_dpi = dpi / scale
    set_dpi(dpi)
    try:
        p, _ = start_fullscreen()
        shot = Shot(f"battle-{dpi}dpi")
        sizes = [measured_marker(shot, base_x, scale) for base_x in launchers(shot.w // scale)]
        xdo("key", "a")
        expect_exit(p, 0, "saver")
    finally:
        set_dpi(None)
    check(len(set(sizes)) == 1, f"the three markers are {sizes} across")
    size = sizes[0]
    want = MARKER * field_dpi / 96
    check(abs(size - want) <= 1, f"{size} x {size} markers at {field_dpi:g} pixels per inch: "
                                 f"not within a pixel of {want:g}, {MARKER} at 96 scaled")
    if field_dpi == 96:
        check(size == MARKER, f"{size} x {size} markers at 96 pixels per inch, "
                              f"{MARKER} x {MARKER} at the default")
    else:
        check(size >= MARKER if field_dpi > 96 else size <= MARKER,
              f"{size} x {size} markers at {field_dpi:g} pixels per inch, {MARKER} x {MARKER} "
              "at 96: they do not follow the density")


@pytest.mark.parametrize("dpi, scale",
                         cases([row for row in SCALE_ROWS if row[1] // row[2] == 96]))
def test_fullscreen_scaled(dpi, scale):
    """full screen: the battle in blocks of the pixel scale"""
    # Each field here is laid out at 96 pixels per inch: its markers are the default's.
    set_dpi(dpi)
    try:
        p, _ = start_fullscreen()
        time.sleep(2.0)
        check_scaled_battle(scale, MARKER, f"scaled-{dpi}dpi")
        xdo("key", "a")
        expect_exit(p, 0, "saver")
    finally:
        set_dpi(None)


@pytest.mark.parametrize("action, closes", cases([
    ("one pixel right", ["mousemove", START[0] + 1, START[1]], True),
    ("a move to the start position", ["mousemove", *START], False),
]))
def test_fullscreen_input_scaled(action, closes):
    """full screen at 192 dpi"""
    # The start position is a screen position in real pixels, not the field's.
    set_dpi(192)
    try:
        fullscreen_input(action, closes)
    finally:
        set_dpi(None)


@pytest.mark.parametrize("dpi, scale",
                         cases([row for row in SCALE_ROWS if row[1] in (96, 192)]))
def test_preview_scaled(dpi, scale):
    """preview: the battle in blocks of its window's pixel scale"""
    # Wine shows nothing that a child window of another process's window draws, unless
    # that window is the desktop: under it the preview covers the screen, to be seen.
    # Each field here is laid out at 96 pixels per inch: its markers are the default's.
    set_dpi(dpi)
    try:
        holder = Parent(200, 150, hidden=True)  # keeps the desktop and its handle
        p = saver("/p", holder.desktop())
        window = wait_for(lambda: probe_window("window", "TolvaneForm"), WINDOW_TIMEOUT,
                          "the preview window")[0]
        shot = Shot()
        check((window["x"], window["y"], window["cw"], window["ch"]) == (0, 0, shot.w, shot.h),
              f"preview {window}, expected the desktop's {shot.w}x{shot.h}")
        time.sleep(2.0)
        check_scaled_battle(scale, MARKER, f"preview-{dpi}dpi")
        post(window["hwnd"], WM_CLOSE, 0)
        expect_exit(p, 0, "preview after WM_CLOSE")
        holder.close()
    finally:
        set_dpi(None)


def test_fullscreen_windows():
    """full screen: a top-most pop-up; the application window holds the title"""
    p, _ = start_fullscreen()
    saver_window = probe_window("window", "TolvaneForm")
    app = probe_window("window", "TolvaneApplication")
    check(saver_window and app, "the probe cannot see the saver's windows")
    s, a = saver_window[0], app[0]
    check(s["text"] == "frmMain", f"saver window text {s['text']}")
    check(s["exstyle"] & WS_EX_TOPMOST, f"saver window not top-most: {s['exstyle']:#x}")
    check(s["style"] & WS_POPUP and not s["style"] & WS_CAPTION, f"saver style {s['style']:#x}")
    check(a["text"] == TITLE, f"application title '{a['text']}', expected '{TITLE}'")
    xdo("key", "a")
    expect_exit(p, 0, "saver")


@pytest.mark.parametrize("case",
                         cases([("/p abc", "error box"), ("a second preview", "second")]))
def test_preview_failed_start(case):
    """preview that cannot start leaves the settings file alone"""
    before = b"150\r\n0\r\n"
    write(SYSTEM_INI, before)
    stamp = os.stat(SYSTEM_INI).st_mtime_ns
    if case == "error box":
        p = saver("/p", "abc")
        wait_window(p, "Tolvane", "error box")
        xdo("key", "Return")
        expect_exit(p, 0, "after the error box")
    else:
        parent = Parent(200, 150)
        first = saver("/p", str(parent.hwnd))
        parent.wait_child("the first preview")
        expect_exit(saver("/p", str(parent.hwnd)), 255, "a second preview")
    check(os.stat(SYSTEM_INI).st_mtime_ns == stamp, "the settings file was written")
    expect_file(SYSTEM_INI, before, "a preview that did not start")
    expect_file(USER_INI, None, "a preview that did not start")
    if case == "second":
        parent.close()
        expect_exit(first, 0, "the first preview")


# ---- the system's password libraries, through doubles ----------------------------

MOVED = (300, 200)  # where the pointer is when a refused password prompt closes


class Doubles:
    """The saver's copy beside the PASSWORD.CPL and MPR.DLL doubles, and their log."""

    def __init__(self, answers="", move=None):
        self.log = os.path.join(DOUBLES, "calls.log")
        remove(self.log)
        self.env = dict(WINE_ENV, WINEDLLOVERRIDES="mpr=n",
                        TOLVANE_DOUBLE_LOG="Z:" + self.log.replace("/", "\\"),
                        TOLVANE_PASSWORD_ANSWERS=answers,
                        TOLVANE_PASSWORD_MOVE="%d,%d" % move if move else "")

    def saver(self, *args):
        return wine([os.path.join(DOUBLES, "Tolvane.scr"), *args], env=self.env)

    def lines(self):
        try:
            with open(self.log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def calls(self, kind):
        return [record(line) for line in self.lines() if line.startswith(kind + " ")]


def test_password_refused_then_accepted():
    """password check: refused, the saver runs on from the pointer's place; accepted, it
    closes"""
    set_password_flag(1)
    try:
        d = Doubles(answers="0,1", move=MOVED)
        p, _ = start_fullscreen(run=d.saver)
        xdo("key", "a")
        wait_for(lambda: d.calls("verify"), 10, "the password check")
        still_runs(p, 1.0, "saver after a refused password")
        pointer(*MOVED)  # where the prompt left the pointer: the new start position
        still_runs(p, 1.0, "saver with the pointer at its new start position")
        check(len(d.calls("verify")) == 1, f"the prompt opened again: {d.lines()}")
        pointer(MOVED[0] + 1, MOVED[1])
        expect_exit(p, 0, "saver after an accepted password")
        calls = d.calls("verify")
        check([c["answer"] for c in calls] == [0, 1], f"checks {d.lines()}")
        for c in calls:
            check((c["class"], c["text"]) == ("TolvaneForm", "frmMain"),
                  f"check {c['call']} for the window {c['class']} '{c['text']}'")
            check(c["count"] == 0, f"check {c['call']}: cursor display count {c['count']}, "
                                   "expected 0 (shown once over the hidden saver)")
            check(c["cursor"] == 1, f"check {c['call']}: no cursor over the saver")
        loads = [line for line in d.lines() if line.split()[0] in ("loaded", "freed")]
        check(loads == ["loaded PASSWORD.CPL", "freed PASSWORD.CPL"] * 2, f"library {loads}")
        expect_file(SYSTEM_INI, b"100\r\n1\r\n", "saver after the accepted check")
    finally:
        set_password_flag(None)


@pytest.mark.parametrize("value", cases([("flag 0", 0), ("flag 2", 2), ("no value", None)]))
def test_password_not_loaded(value):
    """password check: the library is never loaded"""
    set_password_flag(value)
    try:
        d = Doubles(answers="0")
        p, _ = start_fullscreen(run=d.saver)
        xdo("key", "a")
        expect_exit(p, 0, "saver without a password check")
        check(d.lines() == [], f"a password library was touched: {d.lines()}")
        expect_file(SYSTEM_INI, b"100\r\n1\r\n", "saver on closing")
    finally:
        set_password_flag(None)


@pytest.mark.parametrize("args, parent", cases([
    ("/a: for the foreground window", ["/a"], "foreground"),
    ("/A 12345: for that window", ["/A", "12345"], 12345),
    ("-a 1 2: for the foreground window", ["-a", "1", "2"], "foreground"),
]))
def test_password_change(args, parent):
    """password change"""
    owner = Parent(200, 150)  # the window the user was in
    wait_for(lambda: xdo("getwindowname", xdo("getwindowfocus")) == "Probe parent", 5,
             "the probe's window in front")
    d = Doubles()
    p = d.saver(*args)
    expect_exit(p, 0, "password change")
    calls = d.calls("change")
    check(len(calls) == 1, f"calls {d.lines()}")
    c = calls[0]
    want = owner.hwnd if parent == "foreground" else parent
    check(c["hwnd"] == want, f"parent {c['hwnd']}, expected {want} "
                             f"(the foreground window at the call: {c['foreground']})")
    check((c["provider"], c["reserved"], c["data"]) == ("SCRSAVE", 0, 0), f"call {c}")
    check(d.lines()[0] == "loaded MPR.DLL" and d.lines()[-1] == "freed MPR.DLL",
          f"library {d.lines()}")
    expect_file(SYSTEM_INI, None, "password change")
    owner.close()


def test_fullscreen_removes_strays():
    """full screen: its save removes only the old temporary files a killed save left"""
    names = {"Tolvane.ini.0badf00d.tmp": True, "Tolvane.ini.12345678.tmp": False,
             "Tolvane.ini.tmp": False, "Other.ini.0badf00d.tmp": False}
    folder = os.path.dirname(SYSTEM_INI)
    for name in names:
        write(os.path.join(folder, name), b"1")
    young = time.time() - 10
    for name in names:
        aged = time.time() - 120 if name != "Tolvane.ini.12345678.tmp" else young
        os.utime(os.path.join(folder, name), (aged, aged))
    try:
        p, _ = start_fullscreen()
        xdo("key", "a")
        expect_exit(p, 0, "saver")
        check(content(SYSTEM_INI) == b"100\r\n1\r\n", "the settings were not saved")
        for name, removed in names.items():
            there = os.path.exists(os.path.join(folder, name))
            check(there != removed, f"{name} {'left' if there else 'removed'}")
    finally:
        for name in names:
            remove(os.path.join(folder, name))


# ---- the per-user file ------------------------------------------------------------

class Lock:
    """Another program holding the system's settings file open against writers."""

    def __init__(self, path):
        self.p = wine([PROBE, "lock", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.lines = Lines(self.p)
        line = self.lines.next("the lock")
        check(line == "locked", f"probe lock: {line}")

    def release(self):
        self.p.stdin.close()
        expect_exit(self.p, 0, "probe lock")


def test_fallback_locked():
    """per-user file: saver falls back to it when the system file is locked, next start reads
    it"""
    write(SYSTEM_INI, b"150\r\n0\r\n")
    lock = Lock(SYSTEM_INI_WIN)
    p, _ = start_fullscreen()
    shot = Shot()
    check(markers_absent_error(shot) is None, "the system file's flag 0 was not loaded")
    xdo("key", "a")
    expect_exit(p, 0, "saver")
    lock.release()
    expect_file(SYSTEM_INI, b"150\r\n0\r\n", "locked system file")
    expect_file(USER_INI, b"150\r\n0\r\n", "per-user file after the saver")
    # Now the per-user file wins over the (again writable) system one.
    write(SYSTEM_INI, b"200\r\n1\r\n")
    p = saver("/c")
    wait_window(p, DIALOG_CAPTION, "dialog")
    retry(lambda: shows(150, 150, 0)(read_dialog()))
    xdo("key", "Return")
    expect_exit(p, 0, "dialog")
    expect_file(USER_INI, b"150\r\n0\r\n", "per-user file after OK")
    expect_file(SYSTEM_INI, b"200\r\n1\r\n", "system file after OK")


def test_fallback_folder():
    """per-user file: dialog OK falls back to it when a folder blocks the system file"""
    os.makedirs(SYSTEM_INI)
    p = saver()
    wait_window(p, DIALOG_CAPTION, "dialog")
    xdo("key", "--delay", "60", "Tab", "Right", "Return")
    expect_exit(p, 0, "dialog")
    expect_file(USER_INI, b"101\r\n1\r\n", "per-user file after OK")
    check(os.path.isdir(SYSTEM_INI) and not os.listdir(SYSTEM_INI), "the folder was touched")
    p, _ = start_fullscreen()
    xdo("key", "a")
    expect_exit(p, 0, "saver")
    expect_file(USER_INI, b"101\r\n1\r\n", "per-user file after the saver")


def test_fallback_user_folder():
    """per-user file: a folder of that name does not take over from the system file"""
    write(SYSTEM_INI, b"150\r\n0\r\n")
    os.makedirs(USER_INI)
    p = saver()
    wait_window(p, DIALOG_CAPTION, "dialog")
    retry(lambda: shows(150, 150, 0)(read_dialog()))
    xdo("key", "--delay", "60", "Tab", "Right", "Return")
    expect_exit(p, 0, "dialog")
    expect_file(SYSTEM_INI, b"151\r\n0\r\n", "system file after OK")


def test_fallback_nowhere():
    """per-user file: nothing writable, OK says so in a box, then closes"""
    write(SYSTEM_INI, b"150\r\n0\r\n")
    lock = Lock(SYSTEM_INI_WIN)
    os.makedirs(USER_INI)
    p = saver()
    wait_window(p, DIALOG_CAPTION, "dialog")
    xdo("key", "Return")
    records = wait_for(lambda: probe_window("box", "Tolvane"), WINDOW_TIMEOUT, "the message box")
    texts = [c["text"] for c in records[1:] if c["class"] == "Static" and c["text"]]
    check(texts == ["設定を保存できませんでした"], f"message {texts}")
    xdo("key", "Return")
    rc = exit_code(p)
    if rc is None:
        names = [w.name for w in x_windows(p)]
        raise Failure(f"dialog still running after OK; windows {names}")
    check(rc == 0, f"exit status {rc}")
    lock.release()
    expect_file(SYSTEM_INI, b"150\r\n0\r\n", "system file")
    check(os.path.isdir(USER_INI) and not os.listdir(USER_INI), "the folder was touched")
    check(not glob.glob(USER_INI + ".*"), "temporary files left beside the folder")


# ---- set-up ---------------------------------------------------------------------

def default_marker():
    """The markers' size on a saver at the screen's default density, with no settings
    file: what a test at that density expects."""
    reset_files()
    try:
        p, _ = start_fullscreen()
        shot = Shot()
        size = measured_marker(shot, launchers(shot.w)[0])
        xdo("key", "a")
        expect_exit(p, 0, "saver")
        return size
    finally:
        kill_started()


def setup():
    """The suite's globals that need the prefix, the probe or a running saver."""
    global USER_INI, MARKER, SPRITES
    USER_INI = os.path.join(user_folder("Roaming"), "Tolvane.ini")
    SPRITES = sprites()
    MARKER = default_marker()


@pytest.fixture(scope="module")
def saver_suite():
    setup()
    yield
    reset_files()


@pytest.fixture
def clean_slate(saver_suite):
    """No settings file in either place, nor a temporary one beside it."""
    reset_files()
