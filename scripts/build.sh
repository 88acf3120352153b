#!/usr/bin/env bash
# Configures and builds into build/ (or $ORVANE_BUILD_DIR). Extra arguments go to cmake --build.
# ORVANE_WERROR=ON makes compiler warnings errors (the test script turns it on).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORVANE_BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${ORVANE_BUILD_TYPE:-RelWithDebInfo} \
    -DORVANE_WERROR=${ORVANE_WERROR:-OFF}
elif [ -n "${ORVANE_WERROR:-}" ]; then
  cmake -S . -B "$BUILD_DIR" -DORVANE_WERROR="$ORVANE_WERROR" >/dev/null
fi
cmake --build "$BUILD_DIR" "$@"
