#!/usr/bin/env bash
# The settings dialog's benchmarks on a private Xvfb (a real X server: windows are mapped,
# exposed and painted as on a desktop). Targets: opening at most 1.5 times the plain dialog,
# OK's apply at most 1.5 times one single-key write.
#   bench/settings_dialog.sh [benchmark options]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${ORVANE_BUILD_DIR:-build}")
WORK=$(mktemp -d)
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/home"
chmod 700 "$WORK/home"
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
XVFB_PID=$!
read -r -t 15 DISPLAY_NUMBER <&3
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" \
  XDG_DATA_HOME="$WORK/home/.local/share" XDG_RUNTIME_DIR="$WORK/home"
"$BUILD_DIR/bin/bench_settings_dialog" "$@"
