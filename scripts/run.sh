#!/usr/bin/env bash
# Builds and starts Orvane. With no display, starts a virtual one (Xvfb), waits for the
# window, saves a screenshot under build/ and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh --target orvane
BUILD_DIR=${ORVANE_BUILD_DIR:-build}
BIN="$PWD/$BUILD_DIR/bin/orvane"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$BIN" "$@"
fi

# No display: run on a private Xvfb, take a picture, then stop both.
disp=99
while [ -e "/tmp/.X11-unix/X$disp" ] || [ -e "/tmp/.X$disp-lock" ]; do disp=$((disp + 1)); done
Xvfb ":$disp" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$disp"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$BIN" "$@" &
app_pid=$!
found=""
for _ in $(seq 1 150); do
  if xdotool search --onlyvisible --name '^Orvane' >/dev/null 2>&1; then found=1; break; fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$found" ]; then
  echo "run.sh: the Orvane window did not appear" >&2
  exit 1
fi
sleep "${ORVANE_SETTLE:-1.5}"   # let the first idle pass place the window
shot="$PWD/$BUILD_DIR/screenshot.png"
import -display ":$disp" -window root "$shot"
echo "Orvane ran on a virtual display :$disp; screenshot saved to $shot"
