#!/usr/bin/env bash
# From the right-button press to the context menu being mapped, median of RUNS openings, against
# a minimal Qt program that opens a plain QMenu of the same items on a right click, measured the
# same way in the same run on a private Xvfb (the press through XTest, the map seen over X11;
# the menu is closed with Esc between runs). Target: at most 1.5 times the minimal program.
#   bench/menu_open.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-15}
source bench/lib/xsession.bash

cc -std=c11 -O2 bench/menu_watch.c -o "$WORK/tools/menu_watch" $(pkg-config --cflags --libs xcb xcb-xtest)
c++ -std=c++20 -O2 -fPIC bench/menu_minimal.cpp -o "$WORK/tools/menu_minimal" $(pkg-config --cflags --libs Qt6Widgets)
bench_copy_program "$WORK/app"

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
BENCH_PIDS+=($!)
read -r -t 15 DISPLAY_NUMBER <&3
export DISPLAY=":$DISPLAY_NUMBER"
WAIT="$BUILD_DIR/bin/orvane_wait_window"

"$WORK/app/orvane" & BENCH_PIDS+=($!)
"$WAIT" Orvane 20000
"$WORK/tools/menu_minimal" & BENCH_PIDS+=($!)
"$WAIT" yardstick 20000
sleep 1

once() { # x y: prints microseconds
  "$WORK/tools/menu_watch" "$1" "$2" | sed -n 's/^mapped_us=//p'
}
# The first opening of each builds the menu's window: not counted.
xdotool mousemove 1 500; sleep 1.5
once 80 500 >/dev/null
once 480 500 >/dev/null

A=(); B=()
for i in $(seq 1 "$RUNS"); do
  # The calendar out by the pointer at its edge (the menu held it; Esc may have sent it back).
  xdotool mousemove 1 500
  sleep 1.2
  A+=("$(once 80 500)")
  sleep 0.3
  B+=("$(once 480 500)")
  sleep 0.3
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
MA=$(median "${A[@]}"); MB=$(median "${B[@]}")
echo "orvane: ${A[*]}"
echo "minimal: ${B[*]}"
awk -v a="$MA" -v b="$MB" 'BEGIN { printf "right-button press to menu mapped, median: orvane %.2f ms, minimal Qt %.2f ms, ratio %.2f (target <= 1.5)\n", a / 1000, b / 1000, a / b }'
