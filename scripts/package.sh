#!/usr/bin/env bash
# Builds Orvane and its Debian package; prints the path of the .deb (in build/, or
# $ORVANE_BUILD_DIR). Extra arguments go to cmake --build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh "$@"
BUILD_DIR=$(realpath "${ORVANE_BUILD_DIR:-build}")
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$BUILD_DIR"/orvane_*.deb
