# Sourced by the screenshot scripts: a sound server (a null sink in the
# module's format) and a display of their own, and the window started on
# them; no serial port. Expects $build.
#   begin_scratch NAME TOOL...           checks the tools, makes $work and
#                                        the array pids, stopped and removed
#                                        at exit
#   start_private_desktop WIDTHxHEIGHT   exports the session's variables
#   start_window ARGS...                 sets $window (its X id) and its
#                                        geometry ($X, $Y, $WIDTH, $HEIGHT)
begin_scratch() {
  local name=$1 tool; shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
  done
  work=$(mktemp -d "/tmp/$name-XXXXXX")
  pids=()
  trap end_scratch EXIT
}

end_scratch() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

start_private_desktop() {
  mkdir -p "$work/rt" "$work/home"
  export XDG_RUNTIME_DIR=$work/rt HOME=$work/home PULSE_RUNTIME_PATH=$work/rt PULSE_STATE_PATH=$work/rt
  export PULSE_SERVER=unix:$work/rt/native KXVAZE_PORTS=
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target="file:$work/pulse.log" \
    -L "module-null-sink sink_name=kxnull format=u8 rate=15625 channels=1 norewinds=1" \
    -L "module-native-protocol-unix socket=$work/rt/native auth-anonymous=1" &
  pids+=($!)
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 100); do [ -S "$work/rt/native" ] && xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
}

start_window() {
  "$build/app/kxvaze" "$@" >"$work/kxvaze.log" 2>&1 &
  pids+=($!)
  window=""
  for _ in $(seq 100); do window=$(xdotool search --onlyvisible --name "KX" 2>/dev/null | head -1) && [ -n "$window" ] && break; sleep 0.1; done
  [ -n "$window" ] || { echo "the window did not show" >&2; return 1; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
}
