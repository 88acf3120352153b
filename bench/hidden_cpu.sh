#!/usr/bin/env bash
# Processor time the program uses in 60 s while it sits at the edge untouched (the pointer far
# away), on a private Xvfb. Target: under 0.2 s.
#   bench/hidden_cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${ORVANE_BUILD_DIR:-build}")
SECONDS_TO_WATCH=${1:-60}
WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/app" "$WORK/home"
chmod 700 "$WORK/home"
cp "$BUILD_DIR/bin/orvane" "$WORK/app/orvane"
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
XVFB_PID=$!
read -r -t 15 DISPLAY_NUMBER <&3
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" \
  XDG_DATA_HOME="$WORK/home/.local/share" XDG_RUNTIME_DIR="$WORK/home"

"$WORK/app/orvane" &
APP_PID=$!
"$BUILD_DIR/bin/orvane_wait_window" Orvane 20000
xdotool mousemove 900 500
sleep 3 # start-up and the first slide behind the edge are not part of the idle figure

ticks() { # utime + stime of the process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$APP_PID/stat"
}
HZ=$(getconf CLK_TCK)
before=$(ticks)
sleep "$SECONDS_TO_WATCH"
after=$(ticks)
awk -v t="$((after - before))" -v hz="$HZ" -v s="$SECONDS_TO_WATCH" \
  'BEGIN { printf "processor time in %d s while hidden: %.3f s (target < 0.2 s)\n", s, t / hz }'
