# shellcheck shell=bash
# Sourced by the Wine test scripts: a display and a fresh Wine prefix of their own, the
# runner in the background, and the clean-up of all of it on exit, also on failure or a
# signal.
#   session_start PREFIX [WxH]
#                          starts Xvfb on a free display (1024x768, or WxH kept through
#                          every client's end, for monitors laid out on it by xrandr)
#                          and makes a fresh prefix there
#   helpers OUT TARGET...  cross-builds the test helpers into OUT (tests/wine/Makefile:
#                          probe, doubles) where they are not up to date
#   session_run CMD...     runs the runner; exits with its status
#   "${pytest[@]}" FILE [ARGS...]
#                          the runner: Debian's pytest on a suite, ARGS passed on
#                          (e.g. -k dialog)

export WINEARCH=win64 WINEDEBUG=-all
unset DISPLAY
session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
session_xvfb_pid=""
session_runner_pid=""
session_display_file=""
# Debian's own Python, which has python3-pytest, whatever python3 comes first on PATH.
pytest=(/usr/bin/python3 -m pytest)

setup_failed() {
  echo "setup failed: $1" >&2
  exit 1
}

session_cleanup() {
  if [ -n "$session_runner_pid" ]; then
    kill "$session_runner_pid" 2>/dev/null || true
    wait "$session_runner_pid" 2>/dev/null || true
    echo "the runner was interrupted" >&2
  fi
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "$session_xvfb_pid" ]; then
    kill "$session_xvfb_pid" 2>/dev/null || true
    wait "$session_xvfb_pid" 2>/dev/null || true
  fi
  [ -z "$session_display_file" ] || rm -f "$session_display_file"
}
trap session_cleanup EXIT
trap 'exit 130' INT TERM

helpers() {
  local out=$1
  shift
  make -s -C "$session_dir" OUT="$out" "$@" >"$out/helpers.log" 2>&1 || {
    head -n 20 "$out/helpers.log"
    setup_failed "cannot build the test helpers (log: $out/helpers.log)"
  }
}

session_start() {
  export WINEPREFIX=$1

  # A display of our own: Xvfb picks a free number and writes it to fd 3.
  session_display_file=$(mktemp)
  local screen=${2:-1024x768} keep=()
  # Without -noreset the server resets when its last client leaves and forgets the
  # monitors.
  [ -z "${2:-}" ] || keep=(-noreset)
  Xvfb -displayfd 3 -screen 0 "${screen}x24" "${keep[@]}" -nolisten tcp \
    3>"$session_display_file" >/dev/null 2>&1 &
  session_xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$session_display_file" ] && break
    sleep 0.1
  done
  [ -s "$session_display_file" ] || setup_failed "Xvfb did not start"
  DISPLAY=:$(head -n1 "$session_display_file")
  export DISPLAY
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || setup_failed "Xvfb on $DISPLAY does not answer"

  # A fresh prefix. Mono and Gecko are left out: nothing here needs them.
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" timeout 180 wineboot -i >/dev/null 2>&1 ||
    setup_failed "wineboot failed"
  # Unmanaged windows: keys reach them without a window manager and nothing stalls on
  # close. No crash dialog to wait on. Japanese faces for the dialogs' fonts; a Chinese
  # and Korean one for the faces Wine links the system's dialog font to, as Windows
  # does. The file goes in as UTF-16 for the Japanese face name.
  local reg=$WINEPREFIX/test-settings.reg
  iconv -f UTF-8 -t UTF-16LE >"$reg.tmp" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS UI Gothic"="IPAPGothic"
"MS Shell Dlg"="IPAPGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"
"ＭＳ ゴシック"="IPAGothic"
"SimSun"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Gulim"="WenQuanYi Micro Hei"
"Malgun Gothic"="WenQuanYi Micro Hei"
EOF
  { printf '\xff\xfe'; cat "$reg.tmp"; } >"$reg"
  rm -f "$reg.tmp"
  timeout 60 wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1 || setup_failed "regedit failed"
  # Debian's Wine does not find its own fonts: caption buttons would show as letters.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  # Let the boot finish; a window soon after it stalls otherwise.
  timeout 120 wineserver -w || setup_failed "wineserver did not settle"
  grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" || setup_failed "registry settings missing"

  # The server and Wine's services stay up for the whole run, started here without a
  # test's pipes: else a program whose output a test reads lingers until the services
  # that inherited its pipes end, and a start while they shut down fails now and then.
  wineserver -p >/dev/null 2>&1 &
  timeout 60 wine reg query 'HKCU\Software\Wine' >/dev/null 2>&1 ||
    setup_failed "Wine's services did not start"
}

session_run() {
  # In the background, so that a signal reaches the traps at once.
  "$@" &
  session_runner_pid=$!
  local rc=0
  wait "$session_runner_pid" || rc=$?
  session_runner_pid=""
  exit "$rc"
}
