# Sourced by the scripts that drive the real filter window under Xvfb and openbox with xdotool:
# checks the tools (exit 77 when one is missing), makes the work folder and its cleanup, starts
# the X server and the window manager, and gives the program a home of its own.
# Defines fail (counted in failures), wait_for_window PID, fresh_map, press KEY... and
# open_window [ARGUMENT...].
for tool in Xvfb openbox xdotool md5sum; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
  # Only jobs of ours still running: one that has ended may have left its number to another's
  # process (another test's X server) by now.
  local running
  running=$(jobs -pr)
  # shellcheck disable=SC2086
  [[ -z $running ]] || kill $running 2>/dev/null
  wait 2>/dev/null
  [[ -n ${KEEP_WORK:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
unset QT_QPA_PLATFORM
export ASAN_OPTIONS=detect_leaks=0 HOME=$work/home XDG_CONFIG_HOME=$work/home/config
export XDG_DATA_HOME=$work/home/data LUSTRANE_TEST_WINDOW_MAP=$work/map
mkdir -p "$XDG_CONFIG_HOME/Vantroke"
# The consent question would take the keys first.
printf '[FilterDialog]\nAnalyticsEnabled=false\n' >"$XDG_CONFIG_HOME/Vantroke/Lustrane 7.conf"

# Keys, then the window's map once the program has handled them (fresh_map below).
press() {
  xdotool key "$@"
  fresh_map
}
# A new window of $program over a fresh copy of $picture, $work/photo.jpg (its sum in $before),
# its process in $window, its errors in $work/window.err: true once the window is drawn.
open_window() {
  cp "$picture" "$work/photo.jpg"
  before=$(md5sum <"$work/photo.jpg")
  rm -f "$work/map"
  "$program" "$@" "$work/photo.jpg" 2>"$work/window.err" &
  window=$!
  wait_for_window "$window"
}

# The map of the window's widgets: written once the preview is drawn (and, by a program that
# rewrites it, again each time it is removed). Waits for it while the program runs.
wait_for_window() {
  for _ in $(seq 1200); do [[ -s $work/map ]] && return 0; kill -0 "$1" 2>/dev/null || return 1; sleep 0.05; done
  return 1
}
# A fresh map of the window: the program writes it again within a twentieth of a second each
# time it is removed, so a window that does not within five seconds is frozen.
fresh_map() {
  sleep 0.15
  rm -f "$work/map"
  for _ in $(seq 100); do [[ -s $work/map ]] && return 0; sleep 0.05; done
  return 1
}
