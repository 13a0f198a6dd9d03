#!/usr/bin/env bash
# The window under Wayland and where Wayland is not to be had. A headless
# weston and an Xvfb server run side by side, in a private runtime folder;
# kxvaze --screenshot shows its window on the platform asked for, waits
# until the display has mapped it, saves it and ends. The Wayland protocol
# trace (WAYLAND_DEBUG) tells which display the window went to.
#   wayland_window.sh path/to/kxvaze
set -uo pipefail
kxvaze=$1
work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

for tool in weston Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh installs it)"; exit 1; }
done
# Waits for a condition, one tenth of a second at a time, 30 s at most.
wait_for() {
  local i
  for ((i = 0; i < 300; i++)); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=kx-wayland --width=1600 --height=1200 \
  --no-config --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for '[ -S "$XDG_RUNTIME_DIR/kx-wayland" ]' || { cat "$work/weston.log"; echo "weston did not start"; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1200x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for '[ -s "$work/display" ]' || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
x_display=:$(head -n1 "$work/display")

# A system where the Wayland plugin is not installed: a copy of the program
# whose qt.conf points Qt at a plugin folder with the X11 plugin alone.
qt_plugins=$(dirname "$(find /usr/lib -path '*/qt6/plugins/platforms/libqxcb.so' -print -quit)")
[ -n "$qt_plugins" ] && [ "$qt_plugins" != . ] || { echo "Qt's X11 platform plugin is not installed"; exit 1; }
mkdir -p "$work/xcb-only/plugins/platforms" "$work/xcb-only/bin"
ln -s "$qt_plugins/libqxcb.so" "$work/xcb-only/plugins/platforms/"
cp "$kxvaze" "$work/xcb-only/bin/kxvaze"
printf '[Paths]\nPrefix=/usr\nPlugins=%s\n' "$work/xcb-only/plugins" >"$work/xcb-only/bin/qt.conf"

fail=0
# name | QT_QPA_PLATFORM | WAYLAND_DISPLAY | program | the display the window must reach
cases=(
  "native Wayland|wayland|kx-wayland|$kxvaze|wayland"
  "the fallback list on a Wayland desktop|wayland;xcb|kx-wayland|$kxvaze|wayland"
  "the fallback list when the compositor is gone|wayland;xcb|kx-no-such-socket|$kxvaze|x11"
  "the fallback list without the Wayland plugin|wayland;xcb|kx-wayland|$work/xcb-only/bin/kxvaze|x11"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name platform wayland program reached <<<"$c"
  shot=$work/shot.png
  rm -f "$shot"
  env HOME="$work/home" KXVAZE_PORTS="" QT_QPA_PLATFORM="$platform" WAYLAND_DISPLAY="$wayland" \
      DISPLAY="$x_display" WAYLAND_DEBUG=client timeout 60 "$program" --screenshot "$shot" >"$work/out.txt" 2>"$work/err.txt"
  rc=$?
  if [ $rc -ne 0 ]; then
    tail -n 20 "$work/err.txt"; echo "$name: kxvaze ended with $rc"; fail=1; continue
  fi
  [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "$name: no PNG"; fail=1; }
  # On Wayland the window is a top-level surface that the compositor
  # configured and that got a buffer to show. Newer libwayland writes an
  # object as name#id where older wrote name@id.
  mapped=no
  if grep -q -- '-> xdg_surface[@#][0-9]*\.get_toplevel' "$work/err.txt" &&
     grep -q 'xdg_toplevel[@#][0-9]*\.configure(' "$work/err.txt" &&
     grep -q -- '-> wl_surface[@#][0-9]*\.attach(wl_buffer[@#]' "$work/err.txt"; then
    mapped=yes
  fi
  case $reached in
    wayland) [ $mapped = yes ] || { tail -n 20 "$work/err.txt"; echo "$name: no top-level window on Wayland"; fail=1; } ;;
    x11) [ $mapped = no ] || { echo "$name: the window went to Wayland"; fail=1; } ;;
  esac
done
# The reason for the list: with Wayland alone and no plugin for it, Qt
# gives up and ends the program.
rc=$( { env HOME="$work/home" KXVAZE_PORTS="" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=kx-wayland DISPLAY="$x_display" \
         timeout 60 "$work/xcb-only/bin/kxvaze" --screenshot "$work/none.png"; } >/dev/null 2>&1; echo $?) 2>/dev/null
[ $rc -ne 0 ] || { echo "Qt started without a Wayland plugin on Wayland alone: the fallback case proves nothing"; fail=1; }
exit $fail
