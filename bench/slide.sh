#!/usr/bin/env bash
# One slide out and back: the pointer (XTest) rests on the hidden calendar's sliver until it
# slides out, then leaves until it has slid back. bench/xwatch.c records the window's
# ConfigureNotify positions and the processor time of the program and of its X server over the
# whole span. The reference is a plain Qt window of the same size, on an X server of its own,
# moved from outside through the same positions at the same moments over a span as long.
# Medians of RUNS, interleaved. With ORVANE_BASELINE set to another build of the program, that
# build slides on a display of its own in the same runs, so that a change is compared under the
# same load.
#   bench/slide.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/xsession.bash
RUNS=${1:-5}

bench_build_tools
bench_copy_program "$WORK/app"
bench_xvfb
ORV_X=$XVFB_PID ORV_D=$XVFB_DISPLAY
DISPLAY=$ORV_D "$WORK/app/orvane" 2>>"$WORK/programs.log" &
ORV=$!
BENCH_PIDS+=("$ORV")
bench_xvfb
REF_X=$XVFB_PID REF_D=$XVFB_DISPLAY
DISPLAY=$REF_D "$MINIMAL" 2>>"$WORK/programs.log" &
REF=$!
BENCH_PIDS+=("$REF")
bench_start_baseline
[ -z "$BASE" ] || DISPLAY=$BASE_D xdotool mousemove 900 500
DISPLAY=$ORV_D xdotool mousemove 900 500
sleep 4

field() { sed -n "s/^$1=//p" <<<"$2"; }
app=() x=() ref_app=() ref_x=() base_app=() base_x=() frames=""
for ((i = 0; i < RUNS; i++)); do
  out=$(DISPLAY=$ORV_D "$XWATCH" slide -p "$ORV" -x "$ORV_X" -t Orvane -e 1,500 -l 900,500) ||
    { echo "warning: run $i: the calendar did not slide out and back"; continue; }
  app+=("$(field app_cpu_us "$out")")
  x+=("$(field x_cpu_us "$out")")
  positions=$(grep '^pos=' <<<"$out")
  frames="$(field moves_out "$out") out + $(field moves_back "$out") back"
  size=$(window_geometry "$ORV_D" Orvane | awk '{ print $3 "x" $4 }')
  # shellcheck disable=SC2086
  ref=$(DISPLAY=$REF_D "$XWATCH" replay -p "$REF" -x "$REF_X" -t Orvane -g "$size" -d "$(field span_us "$out")" $positions)
  ref_app+=("$(field app_cpu_us "$ref")")
  ref_x+=("$(field x_cpu_us "$ref")")
  if [ -n "$BASE" ]; then
    sleep 1
    if out=$(DISPLAY=$BASE_D "$XWATCH" slide -p "$BASE" -x "$BASE_X" -t Orvane -e 1,500 -l 900,500); then
      base_app+=("$(field app_cpu_us "$out")")
      base_x+=("$(field x_cpu_us "$out")")
    else
      echo "warning: run $i: the baseline did not slide out and back"
    fi
  fi
  sleep 1
done
med() { printf '%s\n' "$@" | median | awk '{ printf "%.1f", $1 / 1000 }'; }
a=$(med "${app[@]}") xa=$(med "${x[@]}") r=$(med "${ref_app[@]}") xr=$(med "${ref_x[@]}")
ta=$(awk -v a="$a" -v b="$xa" 'BEGIN { print a + b }') tr=$(awk -v a="$r" -v b="$xr" 'BEGIN { print a + b }')
echo "one slide out and back ($frames positions), median of $RUNS:"
echo "  orvane $a ms + X $xa ms | plain Qt window moved from outside $r ms + X $xr ms"
echo "  ratio app $(ratio "$a" "$r"), X $(ratio "$xa" "$xr"), together $(ratio "$ta" "$tr") (target <= 1.5)"
echo "  last positions: $(tr '\n' ' ' <<<"$positions" | sed 's/pos=//g')"
if [ ${#base_app[@]} -gt 0 ]; then
  b=$(med "${base_app[@]}") xb=$(med "${base_x[@]}")
  tb=$(awk -v a="$b" -v c="$xb" 'BEGIN { print a + c }')
  echo "  baseline $b ms + X $xb ms | orvane/baseline app $(ratio "$a" "$b"), X $(ratio "$xa" "$xb"), together $(ratio "$ta" "$tb"); baseline/plain Qt together $(ratio "$tb" "$tr")"
fi
