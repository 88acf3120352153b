#!/usr/bin/env bash
# A first run against a normal start: from starting the program to its window being mapped,
# median of RUNS runs each, measured the same way in the same run on a private Xvfb. A first run
# starts without a settings file and writes the calendar's whole appearance at its first show; a
# normal start finds the file a first run left. Target: first run at most 1.2 times a normal start.
# Then counts the replaces of the settings file in one first run (start, first show, close) with
# strace.
#   bench/first_run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/xsession.bash
RUNS=${1:-10}
bench_copy_program "$WORK/app"
bench_xvfb
export DISPLAY="$XVFB_DISPLAY"
WAIT="$BUILD_DIR/bin/orvane_wait_window"
APP="$WORK/app/orvane"

# One first run, closed gracefully (SIGTERM closes like "終了(&X)"), traced for renames.
strace -f -qq -o "$WORK/trace" -e trace=rename,renameat,renameat2,fsync "$APP" & p=$!
"$WAIT" Orvane 20000
sleep 1 # the first idle pass lays the window out for the display
kill -TERM "$(pgrep -P $p)" # the program, not strace
wait $p || true
INI=$(find "$WORK/app" "$WORK/home" -iname '*.ini' -not -path '*/memo/*' | head -n 1)
[ -n "$INI" ] || { echo "no settings file was written" >&2; exit 1; }
REPLACES=$(grep -c "rename.*$(basename "$INI")\"" "$WORK/trace" || true)
FSYNCS=$(grep -c "fsync(" "$WORK/trace" || true)
cp "$INI" "$WORK/normal.ini"

# Ended with SIGKILL: the close handler's write is not part of starting up.
run_once() {
  echo "\"$APP\" & p=\$!; \"$WAIT\" Orvane 20000; r=\$?; kill -KILL \$p; wait \$p 2>/dev/null; exit \$r"
}
hyperfine --runs "$RUNS" --warmup 2 --shell=bash --export-csv "$WORK/first_run.csv" \
  --prepare "cp \"$WORK/normal.ini\" \"$INI\"" -n normal "$(run_once)" \
  --prepare "rm -f \"$INI\"" -n first_run "$(run_once)"

awk -F, -v r="$REPLACES" -v f="$FSYNCS" '$1 == "normal" { n = $4 } $1 == "first_run" { o = $4 }
  END { printf "median start to mapped: first run %.1f ms, normal start %.1f ms, ratio %.2f (target <= 1.2)\n", o * 1000, n * 1000, o / n;
        printf "one first run (start, first show, close): %d replaces of the settings file, %d fsync calls\n", r, f }' \
  "$WORK/first_run.csv"
