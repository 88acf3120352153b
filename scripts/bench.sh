#!/usr/bin/env bash
# Builds and runs every benchmark in bench/: Google Benchmark programs, then the whole-process
# timing scripts. The whole-process scripts compare against other calendars a user might pick;
# those are installed here when missing and are never dependencies of the program.
#   scripts/bench.sh [GOOGLE BENCHMARK ARGUMENTS]
# ORVANE_BENCH_SECONDS shortens the 60-s processor-time windows for quick runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/deps.sh gsimplecal yad # the reference calendars
bash scripts/build.sh
BUILD_DIR=${ORVANE_BUILD_DIR:-build}
for b in "$BUILD_DIR"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = bench_tab_clock ]; then
    # A tick is measured painting and flushing to a real window.
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$b" --benchmark_min_time=0.2 "$@"
  else
    QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2 "$@"
  fi
done
for s in bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $s"
  bash "$s"
done
