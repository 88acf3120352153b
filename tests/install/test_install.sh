#!/usr/bin/env bash
# What an installation of Orvane holds, and the Debian package working from its unpacked files.
#   test_install.sh files   BUILD_DIR   install into a staging folder (DESTDIR), check the file
#                                       list, the desktop entry, the AppStream file, the icons
#   test_install.sh package BUILD_DIR   build the .deb, lintian, unpack it, start the program on
#                                       Xvfb with a fresh HOME and find its settings under
#                                       that home's XDG data folder
set -euo pipefail
MODE=$1
BUILD_DIR=$(realpath "$2")
WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

ID=io.github.orvane.Orvane
SIZES=(16 22 24 32 48 64 128 256 512)
expected_files() {
  local p=$1
  printf '%s\n' "$p/bin/orvane" "$p/bin/orvane-holidays" "$p/bin/orvane-ini" \
    "$p/share/applications/$ID.desktop" "$p/share/metainfo/$ID.metainfo.xml" \
    "$p/share/icons/hicolor/scalable/apps/$ID.svg" \
    "$p/share/man/man1/orvane.1.gz" "$p/share/man/man1/orvane-ini.1.gz" "$p/share/man/man1/orvane-holidays.1.gz" \
    "$p/share/doc/orvane/copyright" "$p/share/doc/orvane/changelog.gz"
  for s in "${SIZES[@]}"; do echo "$p/share/icons/hicolor/${s}x${s}/apps/$ID.png"; done
}

# The files under ROOT, as absolute paths of the installed system.
installed_files() {
  (cd "$1" && find . -type f | sed 's|^\.||' | sort)
}

check_files() {
  local root=$1 prefix=$2
  diff -u <(expected_files "$prefix" | sort) <(installed_files "$root") || fail "installed files differ from the list"
  desktop-file-validate "$root$prefix/share/applications/$ID.desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$root$prefix/share/metainfo/$ID.metainfo.xml" || fail "AppStream file"
  for s in "${SIZES[@]}"; do
    local got
    got=$(identify -format '%wx%h' "$root$prefix/share/icons/hicolor/${s}x${s}/apps/$ID.png")
    [ "$got" = "${s}x${s}" ] || fail "icon ${s}x${s} is $got"
  done
  for page in orvane orvane-ini orvane-holidays; do
    zcat "$root$prefix/share/man/man1/$page.1.gz" | head -1 | grep -q "^\.TH " || fail "manual page $page"
  done
}

case "$MODE" in
files)
  DESTDIR="$WORK/stage" cmake --install "$BUILD_DIR" --prefix /usr/local >/dev/null
  check_files "$WORK/stage" /usr/local
  echo "installed files, desktop entry, AppStream file and icons are right"
  ;;
package)
  cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/pkg" >/dev/null
  deb=$(ls "$WORK"/pkg/orvane_*.deb)
  version=$("$BUILD_DIR/bin/orvane" --version | cut -d' ' -f2)
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  # The libraries come from the programs themselves, not from a hand-written list.
  for lib in libqt6widgets6 libqt6gui6 libqt6core6 libicu72 libxcb1 fonts-ipafont-gothic; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
  done
  # Errors and warnings fail the test (running as root only earns lintian's own remark).
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian found errors or warnings"

  # The folder standing for /usr is the system prefix for the unpacked program.
  dpkg -x "$deb" "$WORK/root"
  check_files "$WORK/root" /usr
  mkdir -p "$WORK/home"
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
  XVFB_PID=$!
  read -r -t 20 display <&3 || fail "Xvfb did not start"
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u SUDO_UID -u PKEXEC_UID \
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/home" \
    ProgramFiles="$WORK/root/usr" "$WORK/root/usr/bin/orvane" &
  APP_PID=$!
  DISPLAY=":$display" timeout 30 xdotool search --sync --onlyvisible --name '^Orvane' >/dev/null ||
    fail "the window did not appear"
  # A stop request closes the program the way its menu does: the placement is written.
  kill -TERM "$APP_PID"
  wait "$APP_PID" || fail "the program did not end cleanly"
  APP_PID=""
  settings=$(find "$WORK/home/.local/share/Orvane" -name orvane.INI 2>/dev/null)
  [ -n "$settings" ] || fail "no settings under $WORK/home/.local/share/Orvane"
  [ "$(find "$WORK/root" -iname '*.INI' | wc -l)" = 0 ] || fail "settings were written beside the program"
  echo "package $(basename "$deb") passes lintian and keeps its settings in $settings"
  ;;
*)
  fail "unknown mode $MODE"
  ;;
esac
