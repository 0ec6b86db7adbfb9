#!/usr/bin/env bash
# tolvane under the real XScreenSaver daemon, on an Xvfb of its own: -activate runs it in
# the daemon's window (the battle and the markers show), -cycle ends it with SIGTERM,
# which the daemon's log must call a normal end, and -deactivate ends it. The daemon
# launches no saver for root, so it runs as a throwaway user. Usage: xscreensaver_daemon.sh
# TOLVANE. Exit 0 on success, 77 (skipped) when not root, 1 on a failure.
set -euo pipefail
tolvane=${1:?usage: xscreensaver_daemon.sh TOLVANE}
user=tolvane-xss
W=1024 H=768

[ "$(id -u)" -eq 0 ] || { echo "SKIP: making a throwaway user needs root"; exit 77; }
for tool in xscreensaver xscreensaver-command Xvfb xwd /usr/bin/convert runuser; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" daemon_pid="" made_user=""
cleanup() {
  if [ -n "$daemon_pid" ]; then
    as_user xscreensaver-command -exit >/dev/null 2>&1 || true
    kill "$daemon_pid" 2>/dev/null || true
  fi
  pkill -KILL -u "$user" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$made_user" ] && userdel "$user" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $1"
  [ -f "$work/home/log" ] && tail -n 20 "$work/home/log"
  ps -u "$user" -o pid=,stat=,etime=,args= 2>/dev/null || true
  exit 1
}

# Polls a command for up to $1 seconds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

if ! id "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  made_user=1
fi
# The saver and a home where the user may read and write.
chmod 755 "$work"
install -m 755 "$tolvane" "$work/tolvane"
mkdir "$work/home"
cat >"$work/home/.xscreensaver" <<EOF
mode:		one
selected:	0
lock:		False
fade:		False
unfade:		False
splash:		False
timeout:	0:30:00
cycle:		0:30:00
programs:	"Tolvane" $work/tolvane --root \n
EOF
chown -R "$user" "$work/home"

: >"$work/display"
Xvfb -displayfd 3 -screen 0 ${W}x${H}x24 -nolisten tcp -ac 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
display=:$(head -n1 "$work/display")

as_user() {
  runuser -u "$user" -- env -i HOME="$work/home" DISPLAY="$display" PATH=/usr/bin:/bin "$@"
}
# The saver's processes, but for those that have ended and wait to be reaped.
savers() { ps -u "$user" -o stat=,comm= | awk '$2 == "tolvane" && $1 !~ /^Z/' | grep -q .; }
no_savers() { ! savers; }

start_daemon() {
  as_user xscreensaver -no-splash -verbose -log "$work/home/log" >/dev/null 2>&1 &
  daemon_pid=$!
  # Its start-up can take a while on a loaded machine.
  wait_for 30 as_user xscreensaver-command -time >/dev/null 2>&1
}
# Once in a while, on a busy machine, the daemon logs its start and is gone: a second
# start shows whether that was the machine or the saver.
if ! start_daemon; then
  echo "note: the daemon did not answer; its log and processes, then a second start:"
  tail -n 5 "$work/home/log" 2>/dev/null || true
  ps -u "$user" -o pid=,stat=,etime=,args= 2>/dev/null || true
  kill "$daemon_pid" 2>/dev/null || true
  pkill -KILL -u "$user" 2>/dev/null || true
  start_daemon || fail "the daemon does not answer"
fi

as_user xscreensaver-command -activate >/dev/null 2>&1
wait_for 10 savers || fail "-activate started no tolvane"
sleep 2
xwd -display "$display" -root -silent | /usr/bin/convert xwd:- "$work/shot.png"
pixel() { /usr/bin/convert "$work/shot.png" -format "%[hex:p{$1,$2}]" info:; }
# The markers on the ground line at the launchers' x, a third of the width apart.
for x in $((W / 2 - W / 3)) $((W / 2)) $((W / 2 + W / 3)); do
  [ "$(pixel $((x - 4)) $((H - 8)))" = FFFF00 ] && [ "$(pixel "$x" $((H - 4)))" = 00FF00 ] ||
    fail "no launcher marker at x=$x in the daemon's window"
done
silver=$(/usr/bin/convert "$work/shot.png" -crop ${W}x$((H - 16))+0+0 -fill black \
  +opaque '#C0C0C0' -fill white -opaque '#C0C0C0' -format '%[fx:round(mean*w*h)]' info:)
[ "$silver" -gt 500 ] || fail "only $silver silver sprite pixels: no battle"
echo "PASS -activate: the battle in the daemon's window ($silver silver sprite pixels)"

as_user xscreensaver-command -cycle >/dev/null 2>&1
ended() { grep -Eq "\($work/tolvane\) exited normally with SIGTERM" "$work/home/log"; }
wait_for 10 ended || fail "the daemon's log does not report an end by SIGTERM"
echo "PASS -cycle: $(grep -Eo "child pid [0-9]+ \($work/tolvane\) exited normally with SIGTERM" \
  "$work/home/log" | head -n1)"

as_user xscreensaver-command -deactivate >/dev/null 2>&1
wait_for 10 no_savers || fail "-deactivate left tolvane running"
echo "PASS -deactivate: tolvane ended"
echo "3 passed, 0 failed"
