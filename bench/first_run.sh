#!/usr/bin/env bash
# A first run against a normal start: from just before exec to the MapNotify of the program's
# window (bench/xwatch.c, which sleeps in its X connection until the server reports), median of
# RUNS rounds, the two kinds of start interleaved in a new random order each round on a private
# Xvfb. A first run starts without a settings file and writes the calendar's whole appearance at
# its first show; a normal start finds the file a first run left. Target: first run at most 1.2
# times a normal start.
# Then counts the replaces of the settings file in one first run (start, first show, close) with
# strace.
#   bench/first_run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/xsession.bash
RUNS=${1:-20}
bench_build_tools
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

# Ended with SIGKILL by the watcher: the close handler's write is not part of starting up.
declare -A START
for ((i = 0; i < RUNS; i++)); do
  for kind in $(printf 'normal\nfirst_run\n' | shuf); do
    if [ "$kind" = normal ]; then cp "$WORK/normal.ini" "$INI"; else rm -f "$INI"; fi
    out=$("$XWATCH" start -t Orvane -- "$APP" 2>>"$WORK/programs.log") || { echo "warning: $kind did not map a window"; continue; }
    START[$kind]+="$(sed -n 's/^mapped_us=//p' <<<"$out") "
  done
done
ms() { tr ' ' '\n' <<<"${START[$1]:-}" | grep . | median | awk '{ printf "%.1f", $1 / 1000 }'; }
o=$(ms first_run) n=$(ms normal)
echo "median start to mapped of $RUNS: first run $o ms, normal start $n ms, ratio $(ratio "$o" "$n") (target <= 1.2)"
echo "one first run (start, first show, close): $REPLACES replaces of the settings file, $FSYNCS fsync calls"
