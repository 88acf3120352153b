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
  case "$(basename "$b")" in
  bench_tab_clock | bench_settings_dialog)
    # On a real display: a tick is measured painting and flushing to a real window, and the
    # settings dialog's OK asks the display server for the hot key (without one the key is
    # refused, and OK's error box would wait for a person).
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$b" --benchmark_min_time=0.2 "$@"
    ;;
  *)
    QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2 "$@"
    ;;
  esac
done
for s in bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $s"
  bash "$s"
done
