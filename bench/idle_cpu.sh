#!/usr/bin/env bash
# Processor time at rest: the program's own (all threads, from /proc/PID/task/N/schedstat) and
# the X server's, over a fixed window, in three states: hidden behind its edge with the pointer
# far away, held out by the hot key with the pointer far away, and out by the pointer resting on
# the months. In the same windows gsimplecal and yad --calendar rest on displays of their own,
# as the reference, and so do two yardsticks built from bench/idle_minimal_clock.cpp: a Qt window
# that only wakes once a second ("Qt wake"), and a Qt label showing the time, set every second
# ("Qt clock"). Each program has its own Xvfb, so each X server figure is its client's.
# What a wake costs depends on how busy the machine is (an idle processor wakes slowly: the same
# program measures several times more on a quiet machine than on a busy one), so the yardsticks,
# measured in the same windows, are what the program's figures are read against.
# With ORVANE_BASELINE set to another build of the program, that build runs beside it on a display
# of its own through the same states, so that a change is compared under the same load.
#   bench/idle_cpu.sh            (ORVANE_BENCH_SECONDS sets the window, default 60 s)
# ORVANE_BENCH_SETTLE sets the wait before the first window (default 4 s). The tab's clock keeps
# the text it has drawn: in its first minute it meets each second's digits for the first time, so
# a program that has run for a while (a settle of 60 s or more) rests cheaper than a new one.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/xsession.bash
SECS=${ORVANE_BENCH_SECONDS:-60}
SETTLE=${ORVANE_BENCH_SETTLE:-4}

bench_copy_program "$WORK/app"
c++ -std=c++20 -O2 -fPIC bench/idle_minimal_clock.cpp -o "$WORK/tools/idle_minimal_clock" \
  $(pkg-config --cflags --libs Qt6Widgets)

bench_xvfb
ORV_X=$XVFB_PID ORV_D=$XVFB_DISPLAY
DISPLAY=$ORV_D "$WORK/app/orvane" &
ORV=$!
BENCH_PIDS+=("$ORV")
bench_start_baseline
bench_xvfb
GS_X=$XVFB_PID GS_D=$XVFB_DISPLAY
DISPLAY=$GS_D gsimplecal &
GS=$!
BENCH_PIDS+=("$GS")
bench_xvfb
YAD_X=$XVFB_PID YAD_D=$XVFB_DISPLAY
DISPLAY=$YAD_D yad --calendar &
YAD=$!
BENCH_PIDS+=("$YAD")
bench_xvfb
QW_X=$XVFB_PID QW_D=$XVFB_DISPLAY
DISPLAY=$QW_D "$WORK/tools/idle_minimal_clock" wake &
QW=$!
BENCH_PIDS+=("$QW")
bench_xvfb
QC_X=$XVFB_PID QC_D=$XVFB_DISPLAY
DISPLAY=$QC_D "$WORK/tools/idle_minimal_clock" clock &
QC=$!
BENCH_PIDS+=("$QC")

# The same pointer and keys on the program's display and on the baseline's.
drive() {
  local d
  for d in "$ORV_D" $BASE_D; do
    DISPLAY=$d xdotool "$@" || echo "warning: xdotool $* failed on $d"
  done
}
drive mousemove 900 500
sleep "$SETTLE" # start-up and the first slide behind the edge are not part of any figure

# Left edge, default size: hidden means only the 2-px sliver is on the screen (x < 0), out means
# the window stands at x = 0.
orvane_x() { window_geometry "$ORV_D" Orvane | awk '{ print $1 }'; }

measure() { # state
  local pids=("$ORV" "$ORV_X" "$GS" "$GS_X" "$YAD" "$YAD_X" "$QW" "$QW_X" "$QC" "$QC_X" ${BASE:+"$BASE" "$BASE_X"})
  local before=() after=() i
  for i in "${!pids[@]}"; do before[$i]=$(cpu_ns "${pids[$i]}"); done
  sleep "$SECS"
  for i in "${!pids[@]}"; do after[$i]=$(cpu_ns "${pids[$i]}"); done
  # The peers rest at next to nothing: a zero is only a figure if they are still running. (A
  # gsimplecal started anywhere else as the same user, as the start-up bench does, closes this one.)
  local name pid
  for name in gsimplecal:$GS yad:$YAD "Qt wake:$QW" "Qt clock:$QC"; do
    pid=${name#*:}
    kill -0 "$pid" 2>/dev/null || echo "warning: ${name%%:*} is no longer running; its figure is not a measure"
  done
  local ms=()
  # A process gone within the window reads as 0 at its end: its figure is 0, not a negative one.
  for i in "${!pids[@]}"; do ms[$i]=$(awk -v a="${before[$i]}" -v b="${after[$i]}" 'BEGIN { printf "%.1f", (b > a ? (b - a) / 1e6 : 0) }'); done
  printf '%-16s orvane %7.1f ms + X %6.1f ms | gsimplecal %5.1f + X %5.1f | yad %5.1f + X %5.1f | orvane/gsimplecal %s | %s\n' \
    "$1" "${ms[0]}" "${ms[1]}" "${ms[2]}" "${ms[3]}" "${ms[4]}" "${ms[5]}" \
    "$(ratio "${ms[0]}" "${ms[2]}")" "$2"
  printf '%-16s Qt wake %6.1f ms + X %5.1f | Qt clock %6.1f ms + X %5.1f | orvane/Qt wake %s, orvane/Qt clock %s, X/Qt clock X %s\n' "" \
    "${ms[6]}" "${ms[7]}" "${ms[8]}" "${ms[9]}" \
    "$(ratio "${ms[0]}" "${ms[6]}")" "$(ratio "${ms[0]}" "${ms[8]}")" "$(ratio "${ms[1]}" "${ms[9]}")"
  if [ -n "$BASE" ]; then
    printf '%-16s baseline %5.1f ms + X %6.1f ms | orvane/baseline %s, X %s\n' "" "${ms[10]}" "${ms[11]}" \
      "$(ratio "${ms[0]}" "${ms[10]}")" "$(ratio "${ms[1]}" "${ms[11]}")"
  fi
}

echo "processor time in ${SECS} s, from ${SETTLE} s after the start (targets per 60 s: hidden 30 ms + X 15 ms, held 60 ms, out by pointer 150 ms)"
scale=$(awk -v s="$SECS" 'BEGIN { print s / 60 }')
target() { awk -v t="$1" -v k="$scale" 'BEGIN { printf "%.1f", t * k }'; }

x=$(orvane_x)
[ "${x:-0}" -lt 0 ] || echo "warning: the calendar is not hidden (x=$x)"
measure hidden "target app <= $(target 30) ms, X <= $(target 15) ms"

drive key ctrl+q
sleep 3
x=$(orvane_x)
[ "${x:--1}" -eq 0 ] || echo "warning: the hot key did not bring the calendar out (x=$x)"
measure "held out" "target app <= $(target 60) ms"

drive key ctrl+q
sleep 3
drive mousemove 1 500
sleep 2
drive mousemove 80 500
sleep 3
x=$(orvane_x)
[ "${x:--1}" -eq 0 ] || echo "warning: the pointer did not bring the calendar out (x=$x)"
measure "out by pointer" "target app <= $(target 150) ms"
