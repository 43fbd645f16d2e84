#!/usr/bin/env bash
# The filter window under a real X server and window manager, driven with the pointer and the
# keyboard as a user drives it (xdotool): keys reach the window the way the off-screen platform
# never sends them. Usage: RealKeysUnderX.sh PROGRAM TESTHOST PLUGIN PICTURE
# Exit 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -u
program=$(realpath "$1") testhost=$(realpath "$2") plugin=$(realpath "$3") picture=$(realpath "$4")
. "$(dirname "$0")/RealWindowSession.sh"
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
