# Shared by the whole-process benchmarks (sourced, not run): a private work folder, private X
# displays, the small measuring tools, processor-time readings and medians.
#   BUILD_DIR  the build folder (ORVANE_BUILD_DIR or build/)
#   WORK       the work folder, removed at exit with every process started through bench_spawn

BUILD_DIR=$(realpath "${ORVANE_BUILD_DIR:-build}")
WORK=$(mktemp -d)
BENCH_PIDS=()
bench_cleanup() {
  local i
  # Clients first, their X servers after them (they were started before their clients).
  for ((i = ${#BENCH_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${BENCH_PIDS[$i]}" 2>/dev/null || true
    wait "${BENCH_PIDS[$i]}" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap bench_cleanup EXIT

mkdir -p "$WORK/home" "$WORK/tools"
chmod 700 "$WORK/home"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
  XDG_RUNTIME_DIR="$WORK/home" QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1

# The measuring tools, built for this run: the X watcher (xcb only) and the yardstick Qt
# window, compiled like the program (optimised, same Qt).
bench_build_tools() {
  cc -std=c11 -O2 bench/xwatch.c -o "$WORK/tools/xwatch" $(pkg-config --cflags --libs xcb xcb-xtest)
  c++ -std=c++20 -O2 -fPIC bench/startup_minimal_window.cpp -o "$WORK/tools/minimal_window" \
    $(pkg-config --cflags --libs Qt6Widgets)
  XWATCH="$WORK/tools/xwatch"
  MINIMAL="$WORK/tools/minimal_window"
}

# A copy of the program in a folder of its own, so that its data folder is private.
#   bench_copy_program FOLDER
bench_copy_program() {
  mkdir -p "$1"
  cp "$BUILD_DIR/bin/orvane" "$1/orvane"
}

# Starts an Xvfb and sets XVFB_PID and XVFB_DISPLAY (":N").
bench_xvfb() {
  local fifo="$WORK/xvfb.$RANDOM" n
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  BENCH_PIDS+=("$XVFB_PID")
  read -r -t 15 n <"$fifo"
  rm -f "$fifo"
  XVFB_DISPLAY=":$n"
}

# With ORVANE_BASELINE set to another build of the program: that build started on an X server of
# its own, so that a change is compared under the same load. Sets BASE (its process), BASE_X and
# BASE_D (its server and display), all empty without a baseline.
bench_start_baseline() {
  BASE="" BASE_X="" BASE_D=""
  [ -n "${ORVANE_BASELINE:-}" ] || return 0
  mkdir -p "$WORK/base"
  cp "$ORVANE_BASELINE" "$WORK/base/orvane"
  bench_xvfb
  BASE_X=$XVFB_PID BASE_D=$XVFB_DISPLAY
  DISPLAY=$BASE_D "$WORK/base/orvane" 2>>"$WORK/programs.log" &
  BASE=$!
  BENCH_PIDS+=("$BASE")
}

# Processor time of every thread of a process in nanoseconds (first field of schedstat).
# A process that has gone reads as 0 (its figure is then no measure; the callers say so).
cpu_ns() {
  { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{ s += $1 } END { printf "%d\n", s }'
}

# Median of the numbers on standard input.
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "nan"; exit } if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# ratio A B: A / B with two decimals.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'
}

# The geometry of the top-level window titled exactly $2 on display $1: "X Y W H", or nothing.
window_geometry() {
  local id
  id=$(DISPLAY=$1 xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -1) || true
  [ -n "$id" ] || return 0
  DISPLAY=$1 xdotool getwindowgeometry --shell "$id" | awk -F= '
    $1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
    END { print x, y, w, h }'
}
