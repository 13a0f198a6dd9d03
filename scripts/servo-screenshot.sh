#!/usr/bin/env bash
# Takes docs/servo-from-sound.png: the real window under Xvfb while A1 plays
# a spoken phrase on the PC, with the servo curve made by "Servo from
# sound…". Needs a build (build/ or $KX_BUILD_DIR) and, beyond
# scripts/deps.sh: apt-get install espeak-ng xdotool imagemagick
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KX_BUILD_DIR:-build}
[[ $build = /* ]] || build=$root/$build
out=${1:-$root/docs/servo-from-sound.png}
source "$root/scripts/private-desktop.sh"
begin_scratch servo-screenshot espeak-ng xdotool import Xvfb pulseaudio

# The phrase, in the module's format.
espeak-ng -s 140 -w "$work/phrase.wav" "Welcome, mortals. I am the talking skull. Beware!"
"$build/cli/kxvaze-cli" -q convert "$work/phrase.wav" "$work/skull.wav" --normalize

# A sound server and a display of their own; no serial port.
start_private_desktop 1024x900
start_window
echo "servo-screenshot: window at $X,$Y"
a1() { xdotool mousemove $((X + 151)) $((Y + 118)); }   # the middle of A1's waveform

# Load phase1 from A1's menu, then Servo from sound… and Apply.
# The rows are reached by key, first and last, so that a row added to the
# menu does not move the click onto another.
a1; xdotool click 3; sleep 0.7
xdotool key Down Return; sleep 1.2
xdotool type --delay 10 "$work/skull.wav"; xdotool key Return; sleep 1.2
a1; xdotool click 3; sleep 0.7
xdotool key Up Return; sleep 1.2
xdotool key Return; sleep 0.8   # Apply is the default button

# Held space bar over A1: the phrase plays; the picture is taken in the
# middle of a word.
a1; sleep 0.3
if [ -n "${KX_SHOT_MENU:-}" ]; then xdotool click 3; sleep 0.5; xdotool mousemove $((X + 217)) $((Y + 310)) click 1; a1; else xdotool keydown space; fi
sleep 2.05
import -window root -crop 586x700+$X+$((Y - 8)) +repage "$out"
xdotool keyup space
echo "servo-screenshot: $out"
