#!/usr/bin/env bash
# Installs everything the build, the tests, the benchmarks, the run and the package need; with
# package names given, only those (the benchmarks' reference programs, which the program never
# needs). Idempotent: packages already present are left alone and apt is not called at all.
#   scripts/deps.sh [PACKAGE...]
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-qpa-plugins
  libgl-dev libglx-dev libopengl-dev libvulkan-dev
  libicu-dev libfontconfig-dev
  libxcb1-dev libxcb-keysyms1-dev libx11-xcb-dev libxcb-xtest0-dev libxcb-randr0-dev libxcb-icccm4-dev
  libxkbcommon-x11-0 libxcb-cursor0
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
  fonts-ipafont fonts-ipafont-gothic fonts-ipafont-mincho fontconfig
  hyperfine faketime strace python3 procps
  librsvg2-bin desktop-file-utils appstream lintian dpkg-dev file
)
if [ $# -gt 0 ]; then
  PKGS=("$@")
fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
