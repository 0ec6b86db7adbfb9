#!/usr/bin/env bash
# Measures the Wayland saver beside the X11 one, taking turns in one run: the CPU of
# `tolvane --wayland` plus headless sway (pixman) against `tolvane --fullscreen` plus
# Xvfb, both at one output of WxH and the defaults, as % of one core; then the frames the
# Wayland saver commits while no frame callback comes.
# Not part of the test suite: run it by hand, as root (sway runs as a user of its own).
#   usage: tests/wayland/measure_cpu.sh [BUILD_DIR] [SECONDS] [ROUNDS] [WxH]
#   defaults: build 30 2 1920x1080
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-30}
rounds=${3:-2}
size=${4:-1920x1080}
user=waytest
settle=3
tick=$(getconf CLK_TCK)

[ "$(id -u)" -eq 0 ] || { echo "measure_cpu.sh: run it as root" >&2; exit 1; }
for need in sway swaymsg Xvfb setpriv "$build/tolvane"; do
  command -v "$need" >/dev/null || { echo "measure_cpu.sh: $need is missing" >&2; exit 1; }
done
id "$user" >/dev/null 2>&1 || useradd -m "$user"

work=$(mktemp -d)
chown "$user": "$work"
chmod 700 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

as_user() {
  setpriv --reuid="$user" --regid="$user" --init-groups env -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="/home/$user" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" "$@"
}
# The same, for a program started in the background: the process id ($!) is then the
# program's own.
as_user_exec() {
  exec setpriv --reuid="$user" --regid="$user" --init-groups env -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="/home/$user" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" "$@"
}
stop() { kill "$@" 2>/dev/null || true; for p in "$@"; do wait "$p" 2>/dev/null || true; done; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v s="$seconds" -v k="$tick" 'BEGIN { printf "%.1f", 100 * t / k / s }'; }

start_sway() {
  rm -rf "$work/run"
  install -d -o "$user" -m 700 "$work/run"
  printf 'xwayland disable\noutput HEADLESS-1 mode %s\n' "$size" >"$work/sway.conf"
  as_user_exec WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_HEADLESS_OUTPUTS=1 sway -c "$work/sway.conf" >/dev/null 2>&1 &
  sway_pid=$!
  pids+=("$sway_pid")
  for _ in $(seq 100); do ls "$work"/run/sway-ipc.*.sock >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  socket=$(cd "$work/run" && ls wayland-? | head -1)
}

# The CPU of a saver and its server over the measuring time, after the settle, as "% + %":
# prints "NAME: tolvane S % + SERVER_NAME X % = T %" and sets total to T's clock ticks.
measure_pair() {  # NAME SAVER_PID SERVER_PID SERVER_NAME
  local a b c d
  sleep "$settle"
  a=$(cpu_ticks "$2"); b=$(cpu_ticks "$3")
  sleep "$seconds"
  c=$(cpu_ticks "$2"); d=$(cpu_ticks "$3")
  stop "$2" "$3"
  total=$((c - a + d - b))
  echo "$1: tolvane $(percent $((c - a))) % + $4 $(percent $((d - b))) % = $(percent "$total") %"
}

measure_wayland() {
  start_sway
  as_user_exec WAYLAND_DISPLAY="$socket" "$build/tolvane" --wayland >/dev/null 2>&1 &
  pids+=("$!")
  measure_pair wayland "$!" "$sway_pid" sway
}

measure_x11() {
  local fifo="$work/fd" n xvfb
  rm -f "$fifo"; mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  read -r -t 15 n <"$fifo"
  env -u WAYLAND_DISPLAY DISPLAY=":$n" XDG_CONFIG_HOME="$work/config-x11" \
    "$build/tolvane" --fullscreen >/dev/null 2>&1 &
  pids+=("$!")
  measure_pair "x11    " "$!" "$xvfb" Xvfb
}

echo "$size, ${seconds} s each, $rounds rounds, % of one core;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in $(seq "$rounds"); do
  measure_wayland
  wayland=$total
  measure_x11
  awk -v w="$wayland" -v x="$total" 'BEGIN { printf "ratio wayland / x11: %.2f\n", w / x }'
done

# Frames while no frame callback comes, counted from libwayland's own log: a window on a
# workspace that is not shown (sway sends it no frame callback), 5 s hidden, then 5 s
# shown; and the full-screen saver with its output's DPMS off.
start_sway
swaysock() { ls "$work"/run/sway-ipc.*.sock; }
swaymsg_() { as_user SWAYSOCK="$(swaysock)" swaymsg "$@" >/dev/null; }
commits() { grep -c 'wl_surface@[0-9]*\.commit()' "$1" || true; }
count_frames() {  # MODE HIDE SHOW
  as_user_exec WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client "$build/tolvane" "$1" \
    >/dev/null 2>"$work/log" &
  local saver=$! a b c
  pids+=("$saver")
  sleep "$settle"
  swaymsg_ "$2"
  sleep 1  # a frame already asked for may still come
  a=$(commits "$work/log")
  sleep 5
  b=$(commits "$work/log")
  swaymsg_ "$3"
  sleep 5
  c=$(commits "$work/log")
  stop "$saver"
  echo "$1: frames committed in 5 s with no frame callback: $((b - a)); shown again: $((c - b))"
}
count_frames --window '[app_id=tolvane] move to workspace 2' 'workspace 2'
count_frames --wayland 'output HEADLESS-1 dpms off' 'output HEADLESS-1 dpms on'
stop "$sway_pid"
