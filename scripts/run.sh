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

# No display: run on a private Xvfb (it picks a free display number itself), take a picture,
# then stop both.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if ! read -r -t 20 disp <&3; then
  echo "run.sh: the virtual display did not start" >&2
  exit 1
fi
export DISPLAY=":$disp"

"$BIN" "$@" &
app_pid=$!
if ! win=$(timeout 15 xdotool search --sync --onlyvisible --name '^Orvane' 2>/dev/null | head -1) || [ -z "$win" ]; then
  echo "run.sh: the Orvane window did not appear" >&2
  exit 1
fi
# The first idle pass places the window: wait until its geometry holds still.
last=""
for _ in $(seq 1 50); do
  now=$(xdotool getwindowgeometry "$win" 2>/dev/null || true)
  [ -n "$now" ] && [ "$now" = "$last" ] && break
  last=$now
  sleep 0.2
done
shot="$PWD/$BUILD_DIR/screenshot.png"
import -display "$DISPLAY" -window root "$shot"
echo "Orvane ran on a virtual display $DISPLAY; screenshot saved to $shot"
