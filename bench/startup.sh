#!/usr/bin/env bash
# Start to mapped: from just before exec to the MapNotify of the program's window, seen by a
# watcher (bench/xwatch.c, xcb only) that subscribes to the root window's map events before it
# starts the program, so it neither polls nor competes. Runs are interleaved on one private Xvfb,
# in a new random order each round: the minimal Qt window, the program with its settings present,
# the program's first run (no data folder), gsimplecal and yad --calendar. Medians. Then the resident memory 2 s after
# mapping, the program against the minimal Qt window (and the peers for reference).
# With ORVANE_BASELINE set to another build of the program, that build (with its settings present)
# runs in the same interleaving and is compared with this one.
#   bench/startup.sh [RUNS] [RSS_RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/xsession.bash
RUNS=${1:-20}
RSS_RUNS=${2:-3}

bench_build_tools
bench_copy_program "$WORK/app"
bench_copy_program "$WORK/first"
bench_xvfb
export DISPLAY=$XVFB_DISPLAY

# The settings file as a normal start finds it: written by one run that ended normally.
BASELINE=""
if [ -n "${ORVANE_BASELINE:-}" ]; then
  mkdir -p "$WORK/base"
  cp "$ORVANE_BASELINE" "$WORK/base/orvane"
  BASELINE="$WORK/base/orvane"
fi
for program in "$WORK/app/orvane" $BASELINE; do
  "$program" &
  p=$!
  sleep 4
  kill -TERM "$p"
  wait "$p" || true
  ls "$(dirname "$program")"/*/*.INI >/dev/null 2>&1 || echo "warning: the first run of $program wrote no settings file"
done

first_run_reset() { # everything but the program goes: a first start
  find "$WORK/first" -mindepth 1 -maxdepth 1 ! -name orvane -exec rm -rf {} +
}

declare -A START RSS
run() { # name -- command...
  local name=$1 out
  shift 2
  out=$("$XWATCH" start "$@" 2>>"$WORK/programs.log") || { echo "warning: $name did not map a window"; return 0; }
  START[$name]+="$(sed -n 's/^mapped_us=//p' <<<"$out") "
  local r
  r=$(sed -n 's/^rss_kb=//p' <<<"$out")
  [ -n "$r" ] && RSS[$name]+="$r "
  return 0
}

start_one() { # name
  case $1 in
  minimal) run minimal -- -t Orvane -- "$MINIMAL" ;;
  orvane) run orvane -- -t Orvane -- "$WORK/app/orvane" ;;
  first)
    first_run_reset
    run first -- -t Orvane -- "$WORK/first/orvane"
    ;;
  gsimplecal) run gsimplecal -- -- gsimplecal ;;
  yad) run yad -- -- yad --calendar ;;
  baseline) run baseline -- -t Orvane -- "$BASELINE" ;;
  esac
}
# Each round starts the programs in an order of its own: a start is slower or faster after some
# programs than after others (in a fixed order the minimal window, always started after yad and
# the baseline, measured about 40% slower than when shuffled, and the same build run as the
# baseline 1.4 times faster than itself), so no program may always follow the same one.
NAMES=(minimal orvane first gsimplecal yad)
[ -z "$BASELINE" ] || NAMES+=(baseline)
for ((i = 0; i < RUNS; i++)); do
  for name in $(printf '%s\n' "${NAMES[@]}" | shuf); do start_one "$name"; done
done

ms() { tr ' ' '\n' <<<"${START[$1]:-}" | grep . | median | awk '{ printf "%.1f", $1 / 1000 }'; }
m=$(ms minimal) o=$(ms orvane) f=$(ms first) g=$(ms gsimplecal) y=$(ms yad)
echo "start to mapped, median of $RUNS:"
echo "  orvane (settings present) $o ms | minimal Qt $m ms | ratio $(ratio "$o" "$m") (target <= 1.3)"
echo "  orvane (settings present) $o ms | gsimplecal $g ms | ratio $(ratio "$o" "$g") (target <= 0.8)"
echo "  orvane (settings present) $o ms | yad --calendar $y ms | ratio $(ratio "$o" "$y")"
echo "  orvane first run $f ms | normal start $o ms | ratio $(ratio "$f" "$o") (target <= 1.2); minimal Qt ratio $(ratio "$f" "$m")"
if [ -n "$BASELINE" ]; then
  b=$(ms baseline)
  echo "  baseline (settings present) $b ms | orvane/baseline $(ratio "$o" "$b") | baseline/minimal Qt $(ratio "$b" "$m"), baseline/gsimplecal $(ratio "$b" "$g")"
fi

for ((i = 0; i < RSS_RUNS; i++)); do
  run minimal -- -t Orvane -r 2000 -- "$MINIMAL"
  run orvane -- -t Orvane -r 2000 -- "$WORK/app/orvane"
  run gsimplecal -- -r 2000 -- gsimplecal
  run yad -- -r 2000 -- yad --calendar
  [ -z "$BASELINE" ] || run baseline -- -t Orvane -r 2000 -- "$BASELINE"
done
mb() { tr ' ' '\n' <<<"${RSS[$1]:-}" | grep . | median | awk '{ printf "%.1f", $1 / 1024 }'; }
m=$(mb minimal) o=$(mb orvane) g=$(mb gsimplecal) y=$(mb yad)
echo "resident memory 2 s after mapping, median of $RSS_RUNS:"
echo "  orvane $o MB | minimal Qt $m MB | ratio $(ratio "$o" "$m") (target <= 1.35) | gsimplecal $g MB, yad $y MB"
if [ -n "$BASELINE" ]; then
  b=$(mb baseline)
  echo "  baseline $b MB | orvane/baseline $(ratio "$o" "$b") | baseline/minimal Qt $(ratio "$b" "$m")"
fi

# Where the resident memory lies about 2 s after mapping (a report beside the figure above, from
# /proc/PID/smaps of one more run of each): the font files, ICU's code and data, the heap and
# anonymous memory, and the rest (the other libraries and the program itself).
resident_by_kind() { # program...
  "$@" 2>>"$WORK/programs.log" &
  local p=$!
  sleep 2.5
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 }
    /^Rss:/ {
      if (name ~ /\.(ttf|otf|ttc|pfb)$/) f += $2
      else if (name ~ /libicu/) i += $2
      else if (name == "" || name ~ /^\[(heap|anon)/) h += $2
      else r += $2
    }
    END { printf "fonts %.1f MB, ICU %.1f MB, heap and anonymous %.1f MB, rest %.1f MB", f / 1024, i / 1024, h / 1024, r / 1024 }' \
    /proc/"$p"/smaps
  kill -KILL "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
}
echo "  by kind: orvane $(resident_by_kind "$WORK/app/orvane") | minimal Qt $(resident_by_kind "$MINIMAL")"
