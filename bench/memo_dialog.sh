#!/usr/bin/env bash
# From the double-click on a day to the memo dialog being mapped, median of RUNS openings, against
# a minimal Qt program that opens a dialog with two multi-line edits and four buttons on a
# double-click, measured the same way in the same run on a private Xvfb (the real pointer through
# XTest, the mapped window seen over X11; the dialog is closed with Esc between runs).
# Target: at most 1.5 times the minimal program.
#   bench/memo_dialog.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/xsession.bash
RUNS=${1:-15}
c++ -std=c++20 -O2 -fPIC bench/memo_dialog_minimal.cpp -o "$WORK/minimal_dialog" \
  $(pkg-config --cflags --libs Qt6Widgets)
bench_copy_program "$WORK/app"
bench_xvfb
export DISPLAY="$XVFB_DISPLAY"
WAIT="$BUILD_DIR/bin/orvane_wait_window"

now_ns() { date +%s%N; }
wait_gone() { # title
  for _ in $(seq 1 500); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.01
  done
  echo "window '$1' did not close" >&2
  return 1
}
# One opening: double-click at the pointer, wait for the title to be mapped; prints milliseconds.
open_once() { # title
  local t0 t1
  t0=$(now_ns)
  xdotool click --repeat 2 --delay 30 1
  "$WAIT" "$1" 5000
  t1=$(now_ns)
  echo $(((t1 - t0) / 1000))
  sleep 0.2
  xdotool key Escape
  wait_gone "$1"
  sleep 0.2
}

# The calendar: out by the pointer at its edge, then the pointer on a day of the first month.
"$WORK/app/orvane" & BENCH_PIDS+=($!)
"$WAIT" Orvane 20000
xdotool mousemove 1 500
sleep 2
xdotool mousemove 80 100
sleep 0.5
xdotool click --repeat 2 --delay 30 1
TITLE=""
for _ in $(seq 1 500); do
  TITLE=$(xdotool search --onlyvisible --name '^[0-9]+/[0-9]+/[0-9]+ ' getwindowname 2>/dev/null | head -1) && [ -n "$TITLE" ] && break
  sleep 0.01
done
[ -n "$TITLE" ] || { echo "the memo dialog did not open" >&2; exit 1; }
xdotool key Escape
wait_gone "$TITLE"
sleep 0.3

"$WORK/minimal_dialog" & BENCH_PIDS+=($!)
"$WAIT" yardstick 20000

A=(); B=()
for i in $(seq 1 "$RUNS"); do
  # The calendar out again (another program's dialog may have sent it back), the pointer on a day.
  xdotool mousemove 1 500
  sleep 1.2
  xdotool mousemove 80 100
  sleep 0.3
  A+=("$(open_once "$TITLE")")
  xdotool mousemove 480 100
  sleep 0.3
  B+=("$(open_once "yardstick dialog")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
MA=$(median "${A[@]}"); MB=$(median "${B[@]}")
awk -v a="$MA" -v b="$MB" 'BEGIN { printf "double-click to dialog mapped, median: orvane %.1f ms, minimal Qt %.1f ms, ratio %.2f (target <= 1.5)\n", a / 1000, b / 1000, a / b }'
