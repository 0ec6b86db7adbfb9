#!/usr/bin/env bash
# The Debian package on this system, as root: lintian, then dpkg -i (apt-get -f for
# missing dependencies), the programs on the PATH, the XScreenSaver files, the manual
# pages, the desktop entry and its icons, the browser page; then dpkg -r and --purge,
# after which no file of the package may be left. The package and any dependency it
# pulled in are removed on every way out; a package already installed, or files already
# at its paths, are left alone and fail the test. Prints PASS/FAIL lines and "N passed,
# M failed".
# Usage: deb_test.sh DEB
set -euo pipefail
deb=${1:?usage: deb_test.sh DEB}
[ "$(id -u)" -eq 0 ] || { echo "FAIL deb_test.sh installs the package, so it needs root"; exit 1; }
deb=$(realpath "$deb")
cd "$(dirname "$0")/../.."
bash tools/install-deps.sh lintian man-db desktop-file-utils xvfb xauth sway grim imagemagick

pkg=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
syspath=/usr/sbin:/usr/bin:/sbin:/bin  # without /usr/local, where a source install goes
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    dpkg --purge "$pkg" >/dev/null 2>&1 || true
    dpkg-query -W -f='${Package}\n' | sort >"$work/after"
    mapfile -t pulled < <(comm -13 "$work/before" "$work/after")
    if ((${#pulled[@]})); then apt-get purge -y -qq "${pulled[@]}" >/dev/null 2>&1 || true; fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# A signal ends the test once the running check is over, so that nothing the check
# started outlives the clean-up.
trap 'echo "FAIL stopped by a signal"; failed=$((failed + 1)); finish; exit 1' INT TERM HUP

passed=0 failed=0
# check NAME COMMAND...: PASS, or FAIL with what the command printed.
check() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    [ -z "$out" ] || head -n 40 <<<"$out" | sed 's/^/    /'
    failed=$((failed + 1))
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The package's paths: directories end with a slash.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./\(.\)|/\1|p' >"$work/paths"
grep '/$' "$work/paths" | sed 's|/$||' >"$work/dirs"
grep -v '/$' "$work/paths" >"$work/files"

# Nothing of it may be here already: the removal at the end would take it away.
not_here_yet() {
  local status found=0
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null) || true
  case "$status" in
    "" | *not-installed) ;;
    *) echo "$pkg is already installed ($status): remove it first"; return 1 ;;
  esac
  while read -r f; do
    if [ -e "$f" ] || [ -L "$f" ]; then
      echo "$f is already there"
      found=1
    fi
  done <"$work/files"
  return "$found"
}
check "nothing of $pkg on the system before the test" not_here_yet
if [ "$failed" -ne 0 ]; then
  finish
  exit 1
fi
while read -r d; do [ -d "$d" ] && echo "$d"; done <"$work/dirs" >"$work/dirs-before"
dpkg-query -W -f='${Package}\n' | sort >"$work/before"

check "lintian: no errors, no warnings" lintian --fail-on error,warning "$deb"

install_package() {
  # dpkg leaves it unconfigured when dependencies are missing: apt then brings them.
  dpkg -i "$deb" || apt-get install -f -y -qq || return 1
  [ "$(dpkg-query -W -f='${Status}' "$pkg")" = "install ok installed" ]
}
# From here on the package is removed on every way out. Set here, as check runs
# install_package in a subshell.
installed=1
check "dpkg -i installs $pkg $version" install_package

prints_version() {
  local got
  got=$(env -i PATH=$syspath "$1" --version) || return 1
  [ "$got" = "$1 $version" ] || { echo "$1 --version printed '$got'"; return 1; }
}
check "tolvane --version prints $version" prints_version tolvane
check "tolvane-sim --version prints $version" prints_version tolvane-sim

sim_records() {
  env -i PATH=$syspath tolvane-sim --ticks 200 --png "$work/frame.png" --gif "$work/b.gif" &&
    [ -s "$work/frame.png" ] && [ -s "$work/b.gif" ]
}
check "tolvane-sim records a PNG and a GIF" sim_records

in_xscreensaver_dirs() {
  local saver=/usr/libexec/xscreensaver/tolvane xml=/usr/share/xscreensaver/config/tolvane.xml
  if [ ! -x "$saver" ] || [ -L "$saver" ]; then
    echo "$saver is not an executable file"
    return 1
  fi
  if [ "$(readlink -f /usr/bin/tolvane)" != "$saver" ]; then
    echo "/usr/bin/tolvane does not lead to $saver"
    return 1
  fi
  cmp "$xml" platform/x11/tolvane.xml
}
check "the saver and its XML are where XScreenSaver looks" in_xscreensaver_dirs

man_renders() {
  local page=/usr/share/man/man6/$1.6.gz where name
  where=$(man -w 6 "$1") || { [ -e "$page" ] || echo "$page is not on disk"; return 1; }
  [ "$where" = "$page" ] || { echo "man finds $where, not $page"; return 1; }
  name=$(LC_ALL=C MANWIDTH=80 man -P cat 6 "$1" |
    awk '/^NAME/ { getline; sub(/^ +/, ""); print; exit }')
  [ "$name" = "$2" ] || { echo "NAME section: '$name'"; return 1; }
}
check "man 6 tolvane renders" man_renders tolvane \
  "tolvane - a missile-defence screen saver for X11 and Wayland"
check "man 6 tolvane-sim renders" man_renders tolvane-sim \
  "tolvane-sim - run the Tolvane battle headless and record it"

desktop_entry() {
  local entry=/usr/share/applications/tolvane.desktop out
  if ! out=$(desktop-file-validate "$entry" 2>&1) || [ -n "$out" ]; then
    echo "desktop-file-validate: $out"
    return 1
  fi
  grep -qx 'Exec=tolvane --window' "$entry" || { echo "no Exec=tolvane --window"; return 1; }
  grep -qx 'Icon=tolvane' "$entry" || { echo "no Icon=tolvane"; return 1; }
  [ "$(env -i PATH=$syspath sh -c 'command -v tolvane')" = /usr/bin/tolvane ]
}
check "the desktop entry is valid and runs tolvane --window from the PATH" desktop_entry

# Each language has its own name, kind and description, the kind and description in its
# words rather than the English ones.
desktop_languages() {
  local entry=/usr/share/applications/tolvane.desktop lang key value english bad=0
  for lang in de es fr it ja ko pt_BR ru zh_CN; do
    for key in Name GenericName Comment; do
      value=$(sed -n "s/^$key\[$lang\]=//p" "$entry")
      english=$(sed -n "s/^$key=//p" "$entry")
      if [ -z "$value" ] || { [ "$key" != Name ] && [ "$value" = "$english" ]; }; then
        echo "$key[$lang]: '$value'"
        bad=1
      fi
    done
  done
  return "$bad"
}
check "the desktop entry speaks the nine languages beside English" desktop_languages

# The size a PNG's header gives, "W H".
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4, $7 * 256 + $8 }'; }
icons() {
  local n icon bad=0
  for n in 16 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${n}x$n/apps/tolvane.png
    if [ ! -f "$icon" ] || [ "$(png_size "$icon")" != "$n $n" ]; then
      echo "$icon: missing or not $n x $n"
      bad=1
    fi
  done
  return "$bad"
}
check "the icons are in the hicolor theme at 16..256" icons

# The browser page, as a folder any static host serves: its page, every script it loads,
# WebAssembly, service worker, manifest and icons.
web_page() {
  local dir=/usr/share/tolvane/web f scripts
  scripts=$(sed -n 's/.*<script src="\([^"]*\)".*/\1/p' "$dir/index.html")
  echo "$scripts" | grep -qx 'page.js' || { echo "index.html does not load page.js"; return 1; }
  for f in index.html $scripts tolvane-core.wasm tolvane-core-wasm.js sw.js \
    manifest.webmanifest icon-192.png icon-512.png; do
    [ -s "$dir/$f" ] || { echo "$dir/$f is missing or empty"; return 1; }
  done
  [ "$(od -An -tx1 -N4 "$dir/tolvane-core.wasm" | tr -d ' ')" = 0061736d ] ||
    { echo "$dir/tolvane-core.wasm is not WebAssembly"; return 1; }
}
check "the browser page is in /usr/share/tolvane/web" web_page

# What the desktop entry starts: it runs until ended (timeout's 124), with its settings
# file in the scratch folder rather than root's own.
opens_window() {
  local status=0
  xvfb-run -a -s "-screen 0 640x480x24" env PATH=$syspath HOME="$work" \
    XDG_CONFIG_HOME="$work/config" timeout -s TERM 2 tolvane --window || status=$?
  [ "$status" -eq 124 ] || { echo "tolvane --window ended with status $status"; return 1; }
}
check "tolvane --window runs in a window on Xvfb" opens_window

# The live background on a Wayland compositor (headless sway, which will not run as root:
# both run as a user of the test's own): it draws the battle on its output, and the
# session's SIGTERM ends it with status 0.
# wayland_background USER RUNTIME_DIR
wayland_background() {
  local user=$1 run=$2 sway_pid saver status=0 socket="" lit=0
  # setpriv and env exec what they run: a process id taken here is the program's own.
  local as_user=(setpriv --reuid="$user" --regid="$user" --init-groups env -i PATH=$syspath
    HOME="$run" XDG_RUNTIME_DIR="$run" XDG_CONFIG_HOME="$run/config")
  printf 'xwayland disable\noutput HEADLESS-1 mode 640x480\n' >"$run/sway.conf"
  "${as_user[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_HEADLESS_OUTPUTS=1 sway -c "$run/sway.conf" >"$run/sway.log" 2>&1 &
  sway_pid=$!
  for _ in $(seq 100); do
    socket=$(cd "$run" && ls wayland-? 2>/dev/null | head -1) || true
    [ -n "$socket" ] && break
    sleep 0.1
  done
  if [ -z "$socket" ]; then
    kill "$sway_pid"; wait "$sway_pid" 2>/dev/null
    echo "sway did not start"; tail -n 5 "$run/sway.log"; return 1
  fi
  "${as_user[@]}" WAYLAND_DISPLAY="$socket" tolvane --background >"$run/saver.log" 2>&1 &
  saver=$!
  # The markers' lime and the sprites: more than a few lit pixels on the black field.
  for _ in $(seq 40); do
    sleep 0.25
    "${as_user[@]}" WAYLAND_DISPLAY="$socket" grim "$run/shot.png" 2>/dev/null || continue
    lit=$(convert "$run/shot.png" -threshold 10% -format '%[fx:int(mean*w*h)]' info:)
    [ "$lit" -gt 100 ] && break
  done
  kill -TERM "$saver"; wait "$saver" || status=$?
  kill "$sway_pid"; wait "$sway_pid" 2>/dev/null
  [ "$status" -eq 0 ] || { echo "ended with status $status"; cat "$run/saver.log"; return 1; }
  [ "$lit" -gt 100 ] || { echo "only $lit lit pixels on the output"; return 1; }
}
with_wayland_user() {
  local user=tolvane-deb-test run status=0
  id "$user" >/dev/null 2>&1 || useradd -M -d /nonexistent "$user" || return 1
  # Its runtime folder outside the scratch folder, which only root may enter.
  run=$(mktemp -d) && chown "$user": "$run" && wayland_background "$user" "$run" || status=$?
  userdel "$user"
  rm -rf "$run"
  return "$status"
}
check "tolvane --background draws on headless sway and ends by SIGTERM with 0" with_wayland_user

removes() {
  local status
  dpkg -r "$pkg" && dpkg --purge "$pkg" || return 1
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null) || true
  case "$status" in
    "" | *not-installed) ;;
    *) echo "still $status"; return 1 ;;
  esac
}
check "dpkg -r and --purge remove $pkg" removes

# Every file is gone, and every directory but those that were here before or that other
# packages hold.
nothing_left() {
  local p left=0
  while read -r p; do
    if [ -e "$p" ] || [ -L "$p" ]; then
      echo "left: $p"
      left=1
    fi
  done <"$work/files"
  while read -r p; do
    if [ -d "$p" ] && ! grep -qx "$p" "$work/dirs-before" && ! dpkg -S "$p" >/dev/null 2>&1; then
      echo "left: $p/"
      left=1
    fi
  done <"$work/dirs"
  return "$left"
}
check "nothing of $pkg is left on disk" nothing_left

finish
