#!/usr/bin/env bash
# The filter window under a real X server and window manager, driven with the pointer and the
# keyboard as a user drives it (xdotool): keys reach the window the way the off-screen platform
# never sends them. Usage: RealKeysUnderX.sh PROGRAM TESTHOST PLUGIN PICTURE
# Exit 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -u
program=$(realpath "$1") testhost=$(realpath "$2") plugin=$(realpath "$3") picture=$(realpath "$4")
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

# Waits for the window's map of widgets (written once the preview is drawn).
wait_for_window() {
  for _ in $(seq 1200); do [[ -s $work/map ]] && return 0; kill -0 "$1" 2>/dev/null || return 1; sleep 0.05; done
  return 1
}
# The centre of the first visible widget of a class (and object name, when given).
centre() {
  awk -v c="$1" -v n="${2:-}" '$1 == c && (n == "" || $2 == n) { print int($3 + $5 / 2), int($4 + $6 / 2); exit }' "$work/map"
}
# Selects a field's text with a triple click and types into it.
type_into() {
  local at
  at=$(centre "$@")
  [[ -n $at ]] || { fail "no $* in the window"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $at click --repeat 3 --delay 60 1
  sleep 0.3
  xdotool type --delay 40 "$typed"
  sleep 0.2
}
# True when the process is still there after the keys have been handled.
still_open() { sleep 1; kill -0 "$1" 2>/dev/null; }
ended() {
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}

# The program's own window over a file.
cp "$picture" "$work/photo.jpg"
before=$(md5sum <"$work/photo.jpg")
"$program" "$work/photo.jpg" 2>"$work/standalone.err" &
window=$!
if wait_for_window "$window"; then
  typed=200 type_into QComboBox zoomLevelCombo && xdotool key Return
  still_open "$window" || fail "Return in the zoom field closed the window"
  typed=300 type_into QComboBox zoomLevelCombo && xdotool key Escape
  still_open "$window" || fail "Escape while typing a zoom cancelled the window"
  typed=7 type_into lustrane::SliderEditBox && xdotool key Escape
  still_open "$window" || fail "Escape while typing a number cancelled the window"
  xdotool key Escape
  ended "$window" || fail "Escape with no typing under way did not cancel the window"
else
  fail "the program's window did not open: $(cat "$work/standalone.err")"
fi
[[ $(md5sum <"$work/photo.jpg") == "$before" ]] || fail "the file was written"

# The plug-in's dialog over the host's layer and an elliptic selection.
rm -f "$work/map"
LUSTRANE_SERVER_PATH=$program "$testhost" --plugin "$plugin" --in "$picture" --out "$work/layer.tif" \
  --ellipse 60,40,420,280 --dialog >"$work/host.out" 2>"$work/host.err" &
host=$!
if wait_for_window "$host"; then
  typed=25 type_into QComboBox zoomLevelCombo && xdotool key Return
  still_open "$host" || fail "Return in the plug-in's zoom field rendered the layer"
  xdotool key Escape
  ended "$host" || fail "Escape did not cancel the plug-in's window"
else
  fail "the plug-in's window did not open: $(cat "$work/host.err")"
fi
grep -qx "start 1" "$work/host.out" || fail "the plug-in's run was not cancelled: $(cat "$work/host.out")"
grep -q "Display colour correction failed" "$work/host.err" && fail "the host's colour correction failed"

exit $((failures > 0))
