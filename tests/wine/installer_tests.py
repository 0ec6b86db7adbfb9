"""Installs, runs and uninstalls the Windows packages under Wine, as a user or an
administrator's script would: both install modes silently and through the pages, making
Tolvane the current screen saver and getting the previous one and the screen saving
switch back, upgrades, and the zip.

installer_tests.sh prepares the prefix and the display, sets TOLVANE_SETUP, TOLVANE_ZIP,
TOLVANE_VERSION, TOLVANE_LICENSE, TOLVANE_PROBE, WINEPREFIX, DISPLAY and TOLVANE_SHOTS,
and runs this under pytest (conftest.py reports).
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import zipfile

import pytest

from wine_driver import (PREFIX, WINDOW_TIMEOUT, WINE_ENV, Shot, cases, check, expect_exit,
                         launch_fullscreen, pointer, retry, user_folder, wait_for, wine,
                         x86_64_error, x_windows, xdo)

SETUP = os.environ["TOLVANE_SETUP"]
ZIP = os.environ["TOLVANE_ZIP"]
VERSION = os.environ["TOLVANE_VERSION"]
LICENSE = os.environ["TOLVANE_LICENSE"]
PROBE = os.environ["TOLVANE_PROBE"]

SYSTEM32 = os.path.join(PREFIX, "drive_c/windows/system32")
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane"
DESKTOP_KEY = r"HKEY_CURRENT_USER\Control Panel\Desktop"
OTHER = r"C:\windows\system32\other.scr"  # the user's screen saver before Tolvane
THIRD = r"C:\windows\system32\third.scr"  # one the user picks after installing
SETTINGS = b"150\r\n0\r\n"  # what the user set in the saver's dialog
INSTALL_TIMEOUT = 60


class Mode:
    """An install mode: its switch, its uninstall entry and (Linux paths) where the
    saver and the uninstaller go."""

    def __init__(self, switch, hive, saver, folder):
        self.switch, self.hive = switch, hive
        self.saver, self.folder = saver, folder
        self.key = f"{hive}\\{UNINSTALL_KEY}"

    def other(self):
        return MODES["CurrentUser" if self.switch == "AllUsers" else "AllUsers"]


MODES = {}  # "AllUsers" and "CurrentUser", made by setup once the user's folders are known
SYSTEM_INI = os.path.join(SYSTEM32, "Tolvane.ini")
USER_INI = None  # %APPDATA%\Tolvane.ini on the Linux side
SAVER = None  # the Tolvane.scr in the zip


def content(path):
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---- registry ---------------------------------------------------------------------

def reg_query(key):
    """The values of a key as {name: (type, data)}, or None without the key."""
    r = subprocess.run(["wine", "reg", "query", key], env=WINE_ENV, capture_output=True,
                       timeout=30)
    if r.returncode != 0:
        return None
    values = {}
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        m = re.match(r"^    (\S.*?)    (REG_[A-Z_]+)(?:    (.*))?$", line)
        if m:
            values[m[1]] = (m[2], m[3] or "")
    return values


def desktop_value(name):
    """One of the user's desktop values as (type, data), or None."""
    return (reg_query(DESKTOP_KEY) or {}).get(name)


def set_desktop_value(name, data):
    """Sets a desktop value as a string, or removes it for None."""
    if data is None:
        args = ["delete", DESKTOP_KEY, "/v", name, "/f"]
        subprocess.run(["wine", "reg", *args], env=WINE_ENV, capture_output=True, timeout=30)
        check(desktop_value(name) is None, f"{name} could not be removed")
        return
    args = ["add", DESKTOP_KEY, "/v", name, "/t", "REG_SZ", "/d", data, "/f"]
    r = subprocess.run(["wine", "reg", *args], env=WINE_ENV, capture_output=True, timeout=30)
    check(r.returncode == 0, f"reg add {name}: {r.stdout!r}")


def screen_saver():
    """The user's SCRNSAVE.EXE as (type, data), or None."""
    return desktop_value("SCRNSAVE.EXE")


def set_screen_saver(path):
    set_desktop_value("SCRNSAVE.EXE", path)


def check_desktop(saver, active, when):
    """SCRNSAVE.EXE and ScreenSaveActive are these strings, or absent for None."""
    for name, data in (("SCRNSAVE.EXE", saver), ("ScreenSaveActive", active)):
        want = None if data is None else ("REG_SZ", data)
        value = desktop_value(name)
        check(value == want, f"{when} {name} is {value}, expected {want}")


def unix_path(windows_path):
    r = subprocess.run(["wine", "winepath", "-u", windows_path], env=WINE_ENV,
                       capture_output=True, text=True, timeout=30)
    check(r.returncode == 0 and r.stdout.strip(), f"winepath {windows_path}: {r.stdout!r}")
    return r.stdout.strip()


def same_file(windows_path, linux_path):
    there = unix_path(windows_path)
    return os.path.exists(there) and os.path.exists(linux_path) and \
        os.path.samefile(there, linux_path)


# ---- installing -------------------------------------------------------------------

def uninstaller_copies():
    """The running copies of an uninstaller in this prefix, by process id. An NSIS
    uninstaller hands over to a copy of itself in %TEMP% and returns at once; the copy's
    command line names the folder with "_?="."""
    mine = f"WINEPREFIX={PREFIX}".encode()
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read()
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if b"_?=" in command and mine in environment:
            found[int(pid)] = command.replace(b"\0", b" ").decode(errors="replace")
    return found


def install(*switches):
    p = wine([SETUP, "/S", *switches])
    expect_exit(p, 0, f"setup /S {' '.join(switches)}", timeout=INSTALL_TIMEOUT)


def uninstall_command(mode, name="QuietUninstallString"):
    entry = reg_query(mode.key) or {}
    check(name in entry, f"no {name} in {mode.key}: {entry}")
    m = re.match(r'^"([^"]+)"((?: /\S+)*)$', entry[name][1])
    check(m, f"{name} is not a quoted program and switches: {entry[name][1]}")
    return [m[1], *m[2].split()]


def wait_uninstalled(program):
    """Until the uninstaller (its Linux path) is gone and its copy has ended. The copy
    may not show its command line at once; by the time the program is gone, it does."""
    wait_for(lambda: not os.path.exists(program) and not uninstaller_copies(),
             INSTALL_TIMEOUT, f"{program} to remove itself and end")


def run_uninstaller(command):
    program = unix_path(command[0])
    p = wine(command)
    expect_exit(p, 0, " ".join(command), timeout=INSTALL_TIMEOUT)
    wait_uninstalled(program)


def uninstall(mode):
    run_uninstaller(uninstall_command(mode))


def check_entry(mode):
    """The mode's uninstall entry as the list of installed programs reads it; no entry
    of the other mode."""
    entry = reg_query(mode.key)
    check(entry is not None, f"no uninstall entry {mode.key}")
    for name, want in [("DisplayName", ("REG_SZ", "Tolvane")),
                       ("DisplayVersion", ("REG_SZ", VERSION)),
                       ("NoModify", ("REG_DWORD", "0x1")),
                       ("NoRepair", ("REG_DWORD", "0x1"))]:
        check(entry.get(name) == want, f"{name} is {entry.get(name)}, expected {want}")
    check(entry.get("Publisher", ("", ""))[1], f"no Publisher: {entry}")
    for name in ("DisplayIcon", "InstallLocation", "UninstallString", "QuietUninstallString"):
        check(entry.get(name, ("", ""))[0] == "REG_SZ", f"{name} is {entry.get(name)}")
    check(same_file(entry["DisplayIcon"][1], mode.saver),
          f"DisplayIcon {entry['DisplayIcon'][1]} is not the installed {mode.saver}")
    location = entry["InstallLocation"][1]
    check(same_file(location, mode.folder), f"InstallLocation {location}, expected {mode.folder}")
    uninstaller = f'"{location}\\uninstall.exe" /{mode.switch}'
    check(entry["UninstallString"][1] == uninstaller,
          f"UninstallString {entry['UninstallString'][1]}, expected {uninstaller}")
    check(entry["QuietUninstallString"][1] == uninstaller + " /S",
          f"QuietUninstallString {entry['QuietUninstallString'][1]}")
    check(os.path.isfile(os.path.join(mode.folder, "uninstall.exe")), "no uninstall.exe")
    kind, size = entry.get("EstimatedSize", ("", "0"))
    kb = (os.path.getsize(mode.saver) +
          os.path.getsize(os.path.join(mode.folder, "uninstall.exe"))) / 1024
    check(kind == "REG_DWORD" and abs(int(size, 16) - kb) <= 2,
          f"EstimatedSize {kind} {size}, expected about {kb:.0f} KB")
    other = mode.other()
    check(reg_query(other.key) is None, f"an entry under {other.hive} too")


def check_installed(mode):
    check(content(mode.saver) == SAVER, f"{mode.saver} is not the zip's Tolvane.scr")
    other = mode.other()
    check(not os.path.exists(other.saver), f"a copy in {other.saver} too")
    check_entry(mode)


def check_removed(mode):
    for path in (mode.saver, os.path.join(mode.folder, "uninstall.exe"), mode.folder):
        check(not os.path.exists(path), f"{path} is left")
    check(reg_query(mode.key) is None, f"{mode.key} is left")


def check_current(mode):
    value = screen_saver()
    check(value is not None and value[0] == "REG_SZ", f"SCRNSAVE.EXE is {value}")
    check(same_file(value[1], mode.saver), f"SCRNSAVE.EXE {value[1]} is not {mode.saver}")
    active = desktop_value("ScreenSaveActive")
    check(active == ("REG_SZ", "1"), f"ScreenSaveActive is {active}, expected REG_SZ 1")


def write_settings():
    write(SYSTEM_INI, SETTINGS)
    write(USER_INI, SETTINGS)


def check_settings_kept():
    for path in (SYSTEM_INI, USER_INI):
        check(content(path) == SETTINGS, f"{path} holds {content(path)!r}, expected {SETTINGS!r}")


def run_installed(windows_path):
    """The installed saver, started as the system starts it, ends on a key."""
    p, _ = launch_fullscreen(lambda: wine([windows_path, "/s"]), f"{windows_path} /s")
    xdo("key", "a")
    expect_exit(p, 0, f"{windows_path} /s after a key")


# ---- tests ------------------------------------------------------------------------

def test_setup_machine():
    """packages: the setup is a 64-bit Windows program"""
    # A 32-bit setup would not even start under this Wine, and on 64-bit Windows it
    # would land in the 32-bit System32 view.
    error = x86_64_error(SETUP)
    check(error is None, error)


def test_zip_contents():
    """packages: the zip holds the saver, README.txt and LICENSE.txt with CR LF line ends"""
    with zipfile.ZipFile(ZIP) as z:
        names = sorted(z.namelist())
        check(names == ["LICENSE.txt", "README.txt", "Tolvane.scr"], f"zip holds {names}")
        readme, license_text = z.read("README.txt"), z.read("LICENSE.txt")
        with tempfile.TemporaryDirectory() as folder:
            check(x86_64_error(z.extract("Tolvane.scr", folder)) is None,
                  "the zip's Tolvane.scr is not an x86-64 program")
    for name, text in (("README.txt", readme), ("LICENSE.txt", license_text)):
        bare = text.replace(b"\r\n", b"")
        check(b"\n" not in bare and b"\r" not in bare, f"{name} has line ends other than CR LF")
    with open(LICENSE, "rb") as f:
        check(license_text == f.read().replace(b"\n", b"\r\n"), "LICENSE.txt is not LICENSE")
    check(VERSION.encode() in readme and b"@" not in readme,
          f"README.txt does not name version {VERSION}: {readme[:80]!r}")


@pytest.mark.parametrize("switch", cases([("for everyone", "AllUsers"),
                                           ("just for me", "CurrentUser")]))
def test_silent_install(switch):
    """silent install, run, uninstall"""
    mode = MODES[switch]
    set_screen_saver(OTHER)
    install(f"/{switch}")
    check_installed(mode)
    check(screen_saver() == ("REG_SZ", OTHER),
          f"without /MakeCurrent SCRNSAVE.EXE is {screen_saver()}")
    run_installed(reg_query(mode.key)["DisplayIcon"][1])  # the saver's Windows path
    write_settings()
    uninstall(mode)
    check_removed(mode)
    check_settings_kept()
    check(screen_saver() == ("REG_SZ", OTHER), f"SCRNSAVE.EXE is {screen_saver()}")


TOLVANE = "Tolvane"  # the user picks the installed Tolvane.scr in the settings
MAKE_CURRENT = ["/MakeCurrent"]

# name, mode, SCRNSAVE.EXE and ScreenSaveActive before (None: not set), the switches of
# each install, the saver the user picks after, both values expected after uninstalling
CURRENT_ROWS = [
    ("the saver before comes back, screen saving off again", "AllUsers", OTHER, "0",
     [MAKE_CURRENT], None, OTHER, "0"),
    ("screen saving on before stays on", "CurrentUser", OTHER, "1", [MAKE_CURRENT], None,
     OTHER, "1"),
    ("with neither value before, both go", "CurrentUser", None, None, [MAKE_CURRENT], None,
     None, None),
    ("installed twice, the values before the first come back", "AllUsers", OTHER, "0",
     [MAKE_CURRENT, MAKE_CURRENT], None, OTHER, "0"),
    ("a saver picked since is kept, and screen saving with it", "CurrentUser", OTHER, "0",
     [MAKE_CURRENT], THIRD, THIRD, "1"),
    ("Tolvane picked by hand: SCRNSAVE.EXE goes, screen saving stays as set", "AllUsers",
     OTHER, "1", [[]], TOLVANE, None, "1"),
]


@pytest.mark.parametrize("switch, saver_before, active_before, installs, picked, saver_after, "
                         "active_after", cases(CURRENT_ROWS))
def test_make_current(switch, saver_before, active_before, installs, picked, saver_after,
                      active_after):
    """/MakeCurrent, then uninstall"""
    mode = MODES[switch]
    set_screen_saver(saver_before)
    set_desktop_value("ScreenSaveActive", active_before)
    for switches in installs:
        install(f"/{switch}", *switches)
        if switches == MAKE_CURRENT:
            check_current(mode)
    if picked == TOLVANE:
        picked = reg_query(mode.key)["DisplayIcon"][1]  # the saver's Windows path
    if picked:
        set_screen_saver(picked)
    write_settings()
    uninstall(mode)
    check_removed(mode)
    check_settings_kept()
    check_desktop(saver_after, active_after, "after uninstalling")


@pytest.mark.parametrize("first, second, switch", cases([
    ("for everyone", ["/AllUsers"], ["/AllUsers"], "AllUsers"),
    ("just for me", ["/CurrentUser"], ["/CurrentUser"], "CurrentUser"),
    ("just for me, then without a mode switch", ["/CurrentUser"], [], "CurrentUser"),
]))
def test_install_twice(first, second, switch):
    """install twice"""
    mode = MODES[switch]
    install(*first)
    write_settings()
    write(mode.saver, b"an older Tolvane.scr")
    install(*second)
    check_installed(mode)
    check_settings_kept()
    uninstall(mode)
    check_removed(mode)
    check_settings_kept()


def test_install_over_locked():
    """install over a copy in use fails and leaves the installed one"""
    mode = MODES["AllUsers"]
    install("/AllUsers")
    # A preview running from the old file, as the screen saver settings show it.
    lock = wine([PROBE, "lock", r"C:\windows\system32\Tolvane.scr"], stdin=subprocess.PIPE,
                stdout=subprocess.PIPE)
    line = lock.stdout.readline().decode(errors="replace").strip()
    check(line == "locked", f"probe lock: {line}")
    p = wine([SETUP, "/S", "/AllUsers"])
    expect_exit(p, 2, "setup over a file in use", timeout=INSTALL_TIMEOUT)
    lock.stdin.close()
    expect_exit(lock, 0, "probe lock")
    check_installed(mode)


def test_uninstall_by_hand():
    """uninstaller started by hand removes its own copy, whichever other is installed"""
    everyone, me = MODES["AllUsers"], MODES["CurrentUser"]
    install("/AllUsers")
    install("/CurrentUser")
    run_uninstaller([uninstall_command(me)[0], "/S"])
    check_removed(me)
    check(content(everyone.saver) == SAVER and reg_query(everyone.key) is not None,
          "the per-user uninstaller removed the copy for everyone")
    run_uninstaller([uninstall_command(everyone)[0], "/S"])
    check_removed(everyone)


# ---- the pages --------------------------------------------------------------------

def setup_window(p, caption):
    def find():
        check(p.poll() is None, f"setup ended with {p.returncode} before its window showed")
        return next((w for w in x_windows(p) if w.name.startswith(caption)), None)
    return wait_for(find, WINDOW_TIMEOUT, f"the setup window '{caption}'")


def window():
    """The setup or uninstall window as the probe sees it: its title and its visible
    controls by text."""
    # By its class: the title changes from page to page. No other dialog is up.
    r = subprocess.run(["wine", PROBE, "window", "#32770"], env=WINE_ENV, capture_output=True,
                       timeout=30, start_new_session=True)
    lines = r.stdout.decode("utf-8", "replace").splitlines()
    title = lines[0].partition(" text=")[2] if lines and lines[0].startswith("window ") else None
    found = {}
    for line in lines[1:]:
        head, _, text = line.partition(" text=")
        fields = dict(p.split("=", 1) for p in head.split()[1:] if "=" in p)
        if fields.get("visible") == "1" and text:
            found[text] = {k: int(fields[k]) for k in ("x", "y", "w", "h", "check")
                           if k in fields}
    return title, found


def controls():
    return window()[1]


def page_with(text, what, title):
    """The controls of the page once one with that text shows, checking that the window
    title is exactly that: no blank after it."""
    def find():
        shown, found = window()
        return (shown, found) if text in found else None
    found = wait_for(find, WINDOW_TIMEOUT, what, interval=0.3)[1]
    def title_is(want):
        shown = window()[0]
        check(shown == want, f"{what}: the window title is {shown!r}, expected {want!r}")
    # The page sets it a moment after its controls show.
    retry(lambda: title_is(title))
    return found


def click(control):
    # On the box or the round button, left of the text.
    pointer(control["x"] + 6, control["y"] + control["h"] // 2)
    xdo("click", 1)


# The mode page's text names the button below it, which installs; its choices read as
# the README names them.
ENGLISH = {"caption": "Tolvane Setup",
           "welcome": "Welcome to Tolvane Setup",
           "mode text": "Choose whether to install Tolvane for everyone who uses this "
                        "computer or just for you. Click Install to start the installation.",
           "install": "&Install",
           "AllUsers": "For everyone",
           "CurrentUser": "Just for me",
           "current": "Make Tolvane the current screen saver",
           "settings": "Open the screen saver settings",
           "uninstall caption": "Tolvane Uninstall",
           "uninstall": "&Uninstall",
           "uninstalled": "Completing Tolvane Uninstall",
           "finish": "&Finish"}
JAPANESE = {"caption": "Tolvane セットアップ",
            "welcome": "Tolvane セットアップへようこそ",
            "mode text": "Tolvane をこのコンピューターのすべてのユーザーにインストールするか、"
                         "自分のみにインストールするかを選んでください。"
                         "「インストール」をクリックしインストールを開始します。",
            "install": "インストール(&I)",
            "AllUsers": "すべてのユーザー",
            "CurrentUser": "自分のみ",
            "current": "Tolvane を現在のスクリーン セーバーにする",
            "settings": "スクリーン セーバーの設定を開く",
            "uninstall caption": "Tolvane アンインストール",
            "uninstall": "ｱﾝｲﾝｽﾄｰﾙ(&U)",
            "uninstalled": "Tolvane アンインストールの完了",
            "finish": "完了(&F)"}


# NSIS's German pages with ours; a title over two lines shows here as its first.
GERMAN = {"caption": "Installation von Tolvane",
          "welcome": "Willkommen zur Installation",
          "mode text": "Wählen Sie, ob Tolvane für alle Benutzer dieses Computers oder nur für "
                       "Sie installiert werden soll. Klicken Sie auf Installieren, um die "
                       "Installation zu starten.",
          "install": "&Installieren",
          "AllUsers": "Für alle Benutzer",
          "CurrentUser": "Nur für mich",
          "current": "Tolvane als aktuellen Bildschirmschoner festlegen",
          "settings": "Bildschirmschonereinstellungen öffnen",
          "uninstall caption": "Deinstallation von Tolvane",
          "uninstall": "&Deinstallieren",
          "uninstalled": "Die Deinstallation von Tolvane wird abgeschlossen",
          "finish": "&Fertigstellen"}


# The pages in the system's display language (Wine takes it from LC_ALL).
@pytest.mark.parametrize("shot, locale, texts, switch", cases([
    ("English, just for me", "en", "C", ENGLISH, "CurrentUser"),
    ("Japanese, for everyone", "ja", "ja_JP.UTF-8", JAPANESE, "AllUsers"),
    ("German, just for me", "de", "de_DE.UTF-8", GERMAN, "CurrentUser"),
    ("Dutch, not among them, for everyone", "nl", "nl_NL.UTF-8", ENGLISH, "AllUsers"),
]))
def test_pages(shot, locale, texts, switch):
    """pages"""
    mode = MODES[switch]
    set_screen_saver(OTHER)
    p = wine([SETUP], env=dict(WINE_ENV, LC_ALL=locale))
    setup_window(p, texts["caption"])
    page_with(texts["welcome"], "the welcome page", texts["caption"])
    Shot(f"{shot}-1-welcome")
    xdo("key", "Return")

    found = page_with(texts["CurrentUser"], "the install mode page", texts["caption"])
    check(any(t.strip() == f"Tolvane {VERSION}" for t in found),
          f"no version at the bottom: {sorted(found)}")
    for name in ("mode text", "install"):
        check(texts[name] in found, f"no {texts[name]!r} on the mode page: {sorted(found)}")
    radios = {m: found.get(texts[m]) for m in ("AllUsers", "CurrentUser")}
    check(all(radios.values()), f"mode page without both choices: {sorted(found)}")
    check(radios["AllUsers"]["check"] == 1, "an administrator's default is not for everyone")
    click(radios[switch])
    retry(lambda: check(controls()[texts[switch]]["check"] == 1, f"{switch} not chosen"))
    Shot(f"{shot}-2-install-mode")
    xdo("key", "Return")

    found = page_with(texts["current"], "the finish page", texts["caption"])
    check(texts["settings"] in found, f"finish page without the settings box: {sorted(found)}")
    check(found[texts["current"]]["check"] == 1, "the make-current box is not ticked")
    check(found[texts["settings"]]["check"] == 0, "the settings box is ticked")
    Shot(f"{shot}-3-finish")
    xdo("key", "Return")
    expect_exit(p, 0, "setup after Finish")
    check_installed(mode)
    check_current(mode)

    # The uninstall entry's command, through the uninstaller's pages in the same language.
    command = uninstall_command(mode, "UninstallString")
    program = unix_path(command[0])
    expect_exit(wine(command, env=dict(WINE_ENV, LC_ALL=locale)), 0, " ".join(command))
    page_with(texts["uninstall"], "the uninstaller's first page", texts["uninstall caption"])
    Shot(f"{shot}-4-uninstall")
    xdo("key", "Return")
    found = page_with(texts["uninstalled"], "the uninstaller's last page",
                      texts["uninstall caption"])
    check(texts["finish"] in found, f"no {texts['finish']!r} button: {sorted(found)}")
    Shot(f"{shot}-5-uninstalled")
    xdo("key", "Return")
    wait_uninstalled(program)
    check_removed(mode)
    check_desktop(OTHER, "0", "after uninstalling")


# ---- set-up ---------------------------------------------------------------------

def setup():
    """The install modes' places, the per-user settings file and the zip's saver."""
    global USER_INI, SAVER
    local = user_folder("Local")
    per_user = os.path.join(local, "Programs", "Tolvane")
    program_files = os.path.join(PREFIX, "drive_c/Program Files/Tolvane")
    MODES["AllUsers"] = Mode("AllUsers", "HKLM", os.path.join(SYSTEM32, "Tolvane.scr"),
                             program_files)
    MODES["CurrentUser"] = Mode("CurrentUser", "HKCU", os.path.join(per_user, "Tolvane.scr"),
                                per_user)
    USER_INI = os.path.join(user_folder("Roaming"), "Tolvane.ini")
    with zipfile.ZipFile(ZIP) as z:
        SAVER = z.read("Tolvane.scr")


def reset():
    """No copy, no entry, no settings file; screen saving off and no saver chosen."""
    try:
        wait_for(lambda: not uninstaller_copies(), INSTALL_TIMEOUT, "uninstallers to end")
    finally:
        # One that a failed test left on a page waits for a click: the next test starts
        # without it.
        for pid in uninstaller_copies():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    for mode in MODES.values():
        shutil.rmtree(mode.folder, ignore_errors=True)
        if os.path.lexists(mode.saver):
            os.remove(mode.saver)
    for path in (SYSTEM_INI, USER_INI):
        if os.path.lexists(path):
            os.remove(path)
    reg = os.path.join(PREFIX, "reset.reg")
    with open(reg, "w", encoding="utf-8") as f:
        f.write("REGEDIT4\n\n"
                f"[-HKEY_LOCAL_MACHINE\\{UNINSTALL_KEY}]\n\n"
                f"[-HKEY_CURRENT_USER\\{UNINSTALL_KEY}]\n\n"
                f"[{DESKTOP_KEY}]\n"
                '"SCRNSAVE.EXE"=-\n'
                '"ScreenSaveActive"="0"\n')
    r = subprocess.run(["wine", "regedit", "/S", "Z:" + reg.replace("/", "\\")], env=WINE_ENV,
                       capture_output=True, timeout=30)
    check(r.returncode == 0, f"regedit reset: {r.stdout!r}")
    check(screen_saver() is None, "SCRNSAVE.EXE survived the reset")



@pytest.fixture(scope="module")
def installer_suite():
    setup()
    yield
    reset()


@pytest.fixture
def clean_slate(installer_suite):
    reset()
