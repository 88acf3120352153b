#!/usr/bin/env bash
# Large settings files: a first start (nothing stored yet for this display) with a settings file of
# 10,000 sections (about 458 KB) and with one of 20 MB, both generated here, against a normal
# start on the file a first run leaves. Measured on a private Xvfb, the same way in the same run:
#   - start to mapped, median of RUNS runs (targets: 10,000 sections <= 1.5x, 20 MB <= 3x)
#   - peak RSS once the window is laid out, above the normal start's (target: at most twice the
#     file's size in UTF-16), median of three runs
#   - time from SIGTERM to the end of the process (target: <= 0.5 s), median of three runs
#   bench/large_settings.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/xsession.bash
RUNS=${1:-5}
bench_copy_program "$WORK/app"
bench_xvfb
export DISPLAY="$XVFB_DISPLAY"
WAIT="$BUILD_DIR/bin/orvane_wait_window"
APP="$WORK/app/orvane"

# Settings files as they grow when many displays and instances were used: sections named like the
# program's own layers, each with a few keys; UTF-16LE with mark, CR LF, as the program writes.
generate() { # file sections keys-per-section
  python3 - "$1" "$2" "$3" <<'PY'
import sys
path, sections, keys = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = []
for n in range(sections):
    out.append("[設定#%05d]\r\n" % n)
    for k in range(keys):
        out.append("k%d=%05d\r\n" % (k, n))
with open(path, "wb") as f:
    f.write(b"\xff\xfe" + "".join(out).encode("utf-16-le"))
PY
}
generate "$WORK/sections10k.ini" 10000 1
generate "$WORK/large20mb.ini" 110000 8

# A first run, closed gracefully, leaves the normal file and shows where it lives.
"$APP" & p=$!
"$WAIT" Orvane 20000
sleep 1
kill -TERM $p
wait $p || true
INI=$(find "$WORK/app" "$WORK/home" -iname '*.ini' -not -path '*/memo/*' | head -n 1)
[ -n "$INI" ] || { echo "no settings file was written" >&2; exit 1; }
cp "$INI" "$WORK/normal.ini"

run_once() {
  echo "\"$APP\" & p=\$!; \"$WAIT\" Orvane 60000; r=\$?; kill -KILL \$p; wait \$p 2>/dev/null; exit \$r"
}
hyperfine --runs "$RUNS" --warmup 1 --shell=bash --export-csv "$WORK/large.csv" \
  --prepare "cp \"$WORK/normal.ini\" \"$INI\"" -n normal "$(run_once)" \
  --prepare "cp \"$WORK/sections10k.ini\" \"$INI\"" -n sections10k "$(run_once)" \
  --prepare "cp \"$WORK/large20mb.ini\" \"$INI\"" -n large20mb "$(run_once)" >/dev/null

# Peak RSS once laid out (the first idle pass has written the display's settings), then the time
# from SIGTERM to the process's end.
measure() { # source-file -> "peak_kB term_ms"
  cp "$1" "$INI"
  "$APP" & local p=$!
  "$WAIT" Orvane 60000
  sleep 1.5
  local hwm
  hwm=$(awk '/VmHWM/ { print $2 }' /proc/$p/status)
  local t0 t1
  t0=$(date +%s%N)
  kill -TERM $p
  wait $p || true
  t1=$(date +%s%N)
  echo "$hwm $(( (t1 - t0) / 1000000 ))"
}
# Medians of three readings each, taken in turn.
measure3() { # normal sections large -> "N_RSS N_TERM S_RSS S_TERM L_RSS L_TERM"
  local i f
  for i in 1 2 3; do
    for f in normal sections10k large20mb; do
      echo "$f $(measure "$WORK/$f.ini")"
    done
  done >"$WORK/measures"
  for f in normal sections10k large20mb; do
    printf '%s %s ' "$(awk -v f=$f '$1 == f { print $2 }' "$WORK/measures" | median)" \
      "$(awk -v f=$f '$1 == f { print $3 }' "$WORK/measures" | median)"
  done
  echo
}
read -r N_RSS N_TERM S_RSS S_TERM L_RSS L_TERM < <(measure3)
S_U16=$(( $(stat -c %s "$WORK/sections10k.ini") / 1024 ))
L_U16=$(( $(stat -c %s "$WORK/large20mb.ini") / 1024 ))

awk -F, -v nr="$N_RSS" -v sr="$S_RSS" -v lr="$L_RSS" -v nt="$N_TERM" -v st="$S_TERM" -v lt="$L_TERM" \
  -v su="$S_U16" -v lu="$L_U16" '
  $1 == "normal" { n = $4 } $1 == "sections10k" { s = $4 } $1 == "large20mb" { l = $4 }
  END {
    printf "median start to mapped: normal %.1f ms; 10,000 sections (%d KB) %.1f ms, ratio %.2f (target <= 1.5); 20 MB (%d KB) %.1f ms, ratio %.2f (target <= 3)\n", n * 1000, su, s * 1000, s / n, lu, l * 1000, l / n
    printf "peak RSS above a normal start (%d KB): 10,000 sections %+d KB = %.2fx the file (target <= 2); 20 MB %+d KB = %.2fx the file (target <= 2)\n", nr, sr - nr, (sr - nr) / su, lr - nr, (lr - nr) / lu
    printf "SIGTERM to exit: normal %d ms, 10,000 sections %d ms, 20 MB %d ms (target <= 500)\n", nt, st, lt
  }' "$WORK/large.csv"
