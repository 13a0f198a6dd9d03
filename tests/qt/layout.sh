#!/usr/bin/env bash
# Runs the layout tests on an Xvfb screen of the size asked for, at a scale
# factor and with a desktop text size (pixels; 0 for the default).
#   layout.sh path/to/test_qt_layout WIDTHxHEIGHT SCALE FONT_PX [gtest filter]
set -uo pipefail
test_bin=$1 size=$2 scale=$3 font=$4 filter=${5:-*}
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/deps.sh installs it)"; exit 1; }
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
env_font=()
[ "$font" != 0 ] && env_font=(KX_DESKTOP_FONT_PX="$font")
env DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" HOME="$work" \
    XDG_RUNTIME_DIR="$work" KXVAZE_PORTS= "${env_font[@]}" timeout 120 "$test_bin" --gtest_filter="$filter"
