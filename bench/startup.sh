#!/usr/bin/env bash
# Start-up time: from starting the program to its window being mapped, median of 10 runs,
# against a minimal Qt program that only shows an empty window, measured the same way in the
# same run on a private Xvfb. Target: at most 1.5 times the minimal program.
#   bench/startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${ORVANE_BUILD_DIR:-build}")
RUNS=${1:-10}
WORK=$(mktemp -d)
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# The yardstick, compiled like the program (optimised, same Qt).
c++ -std=c++20 -O2 -fPIC bench/startup_minimal_window.cpp -o "$WORK/minimal_window" \
  $(pkg-config --cflags --libs Qt6Widgets)

# The program in a folder of its own, so its data folder is private.
mkdir -p "$WORK/app" "$WORK/home"
cp "$BUILD_DIR/bin/orvane" "$WORK/app/orvane"

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
XVFB_PID=$!
read -r -t 15 DISPLAY_NUMBER <&3
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" \
  XDG_DATA_HOME="$WORK/home/.local/share" XDG_RUNTIME_DIR="$WORK/home"
chmod 700 "$WORK/home"

WAIT="$BUILD_DIR/bin/orvane_wait_window"
# Ended with SIGKILL: a graceful stop makes the calendar write its placement (atomic, synced
# file replaces), which is not part of starting up and would be counted otherwise.
run_once() { # program
  echo "\"$1\" & p=\$!; \"$WAIT\" Orvane 20000; r=\$?; kill -KILL \$p; wait \$p 2>/dev/null; exit \$r"
}
hyperfine --runs "$RUNS" --warmup 2 --shell=bash --export-csv "$WORK/startup.csv" \
  -n minimal "$(run_once "$WORK/minimal_window")" \
  -n orvane "$(run_once "$WORK/app/orvane")"

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds)
awk -F, '$1 == "minimal" { m = $4 } $1 == "orvane" { o = $4 }
  END { printf "median start to mapped: orvane %.1f ms, minimal Qt %.1f ms, ratio %.2f (target <= 1.5)\n", o * 1000, m * 1000, o / m }' \
  "$WORK/startup.csv"
