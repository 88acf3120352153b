#!/usr/bin/env bash
# The calendars the whole-process benchmarks compare against: gsimplecal and yad (--calendar).
# Installed only for the benchmarks, when missing; the program never needs them.
set -euo pipefail
PEERS=(gsimplecal yad)
missing=()
for p in "${PEERS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "bench: installing the reference programs ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
