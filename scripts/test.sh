#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
# Extra arguments go to ctest (for example: -L unit, -R Holiday).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
ORVANE_WERROR=ON bash scripts/build.sh
BUILD_DIR=${ORVANE_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
