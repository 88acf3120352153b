#!/usr/bin/env bash
# The settings dialog's benchmarks on a private Xvfb (a real X server: windows are mapped,
# exposed and painted as on a desktop). Targets: opening at most 1.5 times the plain dialog,
# OK's apply at most 1.5 times one single-key write.
#   bench/settings_dialog.sh [benchmark options]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/xsession.bash
bench_xvfb
export DISPLAY="$XVFB_DISPLAY"
"$BUILD_DIR/bin/bench_settings_dialog" "$@"
