#!/usr/bin/env bash
# Pictures of the Make-loop dialog in the real window under Xvfb: the horn
# example loaded into A1, Find loop points, a step to the next candidate,
# a zoom, a larger dialog and three moments of a preview with its cursor,
# then Esc. Needs a build (build/ or $KX_BUILD_DIR) and, beyond
# scripts/deps.sh: apt-get install xdotool imagemagick
#   scripts/loop-editor-screenshots.sh [FOLDER]   (default: /tmp/kx-loop-shots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KX_BUILD_DIR:-build}
[[ $build = /* ]] || build=$root/$build
out=${1:-/tmp/kx-loop-shots}
mkdir -p "$out"
source "$root/scripts/private-desktop.sh"
begin_scratch loop-editor-screenshots xdotool import Xvfb pulseaudio
# The horn, looped where the middle three fifths fall (no search).
"$build/cli/kxvaze-cli" -q split "$root/examples/horn.wav" "$work/horn.KXS" --loop 140:646 >/dev/null
start_private_desktop 1280x1000
start_window "$work/horn.KXS"
a1() { xdotool mousemove $((X + 151)) $((Y + 118)); }
# Make loop… is the row above Servo from sound…, the last of A1's menu.
a1; xdotool click 3; sleep 0.7
xdotool key Up Up Return; sleep 1.5
import -window root "$out/1-opened.png"
dlg=$(xdotool search --onlyvisible --name "Make loop" | head -1)
eval "$(xdotool getwindowgeometry --shell "$dlg")"
# No window manager: a click on the dialog's sound name gives it the keys.
xdotool mousemove $((X + 20)) $((Y + 20)) click 1; sleep 0.3
xdotool key alt+f; sleep 1.0
import -window root "$out/2-found.png"
xdotool key alt+x; sleep 0.5
import -window root "$out/3-next.png"
xdotool key alt+v; sleep 0.3
xdotool key alt+b; xdotool key Down; sleep 0.3   # borders in samples
xdotool key alt+z; sleep 0.2; xdotool key alt+z; sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$dlg")"
xdotool windowsize "$dlg" $((WIDTH + 200)) $((HEIGHT + 150)); sleep 0.8
import -window root "$out/3b-zoomed.png"
xdotool key alt+w; sleep 0.3
xdotool key alt+p; sleep 0.25
import -window root "$out/4-preview-a.png"
sleep 0.25
import -window root "$out/5-preview-b.png"
sleep 0.3
import -window root "$out/6-preview-c.png"
xdotool key Escape; sleep 0.8
import -window root "$out/7-closed.png"
echo "loop-editor-screenshots: $out"
