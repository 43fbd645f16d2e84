#!/usr/bin/env bash
# The filter window under a real X server and window manager, driven with the pointer and the
# keyboard as a user drives it (xdotool): keys reach the window the way the off-screen platform
# never sends them. Return in a new window is OK, in the program's and in the plug-in's; Return
# and Escape in an open list act on the list alone.
# Usage: RealKeysUnderX.sh PROGRAM TESTHOST PLUGIN PICTURE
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
# A window a failed step left open would take the next launch's files.
gone() { kill "$1" 2>/dev/null && wait "$1" 2>/dev/null; }
# The window is shown and no list of it is open.
window_shown_list_closed() {
  local pid=$1
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || return 1
    if fresh_map && ! grep -q '^QComboBoxPrivateContainer ' "$work/map"; then
      awk 'NR == 1 && $1 == "lustrane::FilterWindow" { ok = 1 } END { exit !ok }' "$work/map" && return 0
      return 1
    fi
  done
  return 1
}
list_open() {
  for _ in $(seq 20); do
    fresh_map && grep -q '^QComboBoxPrivateContainer ' "$work/map" && return 0
  done
  return 1
}
# The unnamed list box highest (or lowest) in the window: Brick Wall's "Brick Pattern", the matte.
unnamed_box() {
  awk -v low="$1" '$1 == "QComboBox" && $2 == "-" && (at == "" || (low ? $4 > y : $4 < y)) {
    y = $4; at = int($3 + $5 / 2) " " int($4 + $6 / 2) } END { print at }' "$work/map"
}

# 1. A new window takes Return as OK: status 0 and the file written with the setting shown, the
# one the command line gives it too.
cp "$picture" "$work/photo.jpg"
cp "$picture" "$work/same.jpg"
"$program" -no-ui -s:"Brick Wall" "$work/same.jpg" || fail "the command line did not render Brick Wall"
"$program" "$work/photo.jpg" 2>"$work/fresh.err" &
window=$!
if wait_for_window "$window"; then
  grep -q '^lustrane::FilterWindow .* Brick Wall - Factory Default ' "$work/map" ||
    fail "a new window shows no Brick Wall, Factory Default: $(head -n1 "$work/map")"
  xdotool key Return
  if ended "$window"; then
    wait "$window"
    status=$?
    ((status == 0)) || fail "Return in a new window ended with status $status: $(cat "$work/fresh.err")"
  else
    fail "Return in a new window did not press OK"
  fi
  [[ $(md5sum <"$work/photo.jpg") == $(md5sum <"$work/same.jpg") ]] ||
    fail "Return in a new window did not write the file with the setting shown"
else
  fail "the program's window did not open: $(cat "$work/fresh.err")"
fi
gone "$window"

# 2. Return and Escape in an open list (Brick Pattern, the split view, the matte, the zoom
# opened with Alt+Down) close that list alone: the window stays, the file is not written.
if open_window; then
  for list in pattern split matte zoom; do
    for key in "Down Return" Escape; do
      fresh_map
      case $list in
        pattern) at=$(unnamed_box 0) ;;
        matte) at=$(unnamed_box 1) ;;
        split) at=$(centre QComboBox splitModeBox) ;;
        zoom) at=$(centre lustrane::ZoomLineEdit) ;;
      esac
      [[ -n $at ]] || { fail "no $list list in the window"; continue; }
      # shellcheck disable=SC2086
      xdotool mousemove $at click 1
      [[ $list == zoom ]] && xdotool key alt+Down
      list_open || { fail "the $list list did not open"; continue; }
      # shellcheck disable=SC2086
      xdotool key $key
      window_shown_list_closed "$window" || { fail "$key in the open $list list did more than close it"; break 2; }
    done
  done
  xdotool key Escape
  ended "$window" || fail "Escape with no list open did not cancel the window"
else
  fail "the program's window did not open: $(cat "$work/window.err")"
fi
gone "$window"
[[ $(md5sum <"$work/photo.jpg") == "$before" ]] || fail "the keys in the lists wrote the file"

# 3. The program's own window over a file: Return and Escape while typing.
if open_window; then
  typed=200 type_into QComboBox zoomLevelCombo && xdotool key Return
  still_open "$window" || fail "Return in the zoom field closed the window"
  typed=300 type_into QComboBox zoomLevelCombo && xdotool key Escape
  still_open "$window" || fail "Escape while typing a zoom cancelled the window"
  typed=7 type_into lustrane::SliderEditBox && xdotool key Escape
  still_open "$window" || fail "Escape while typing a number cancelled the window"
  xdotool key Escape
  ended "$window" || fail "Escape with no typing under way did not cancel the window"
else
  fail "the program's window did not open: $(cat "$work/window.err")"
fi
[[ $(md5sum <"$work/photo.jpg") == "$before" ]] || fail "the file was written"

# 4. The plug-in's dialog over the host's layer and an elliptic selection.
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

# 5. Return in the plug-in's new dialog is OK: the layer is rendered and the host ends.
rm -f "$work/map" "$work/layer.tif"
LUSTRANE_SERVER_PATH=$program "$testhost" --plugin "$plugin" --in "$picture" --out "$work/layer.tif" \
  --dialog >"$work/host.out" 2>"$work/host.err" &
host=$!
if wait_for_window "$host"; then
  xdotool key Return
  ended "$host" || fail "Return in the plug-in's new dialog did not press OK"
else
  fail "the plug-in's window did not open: $(cat "$work/host.err")"
fi
grep -qx "start 0" "$work/host.out" && grep -qx "result 0" "$work/host.out" ||
  fail "Return in the plug-in's dialog rendered no layer: $(cat "$work/host.out")"
[[ -s $work/layer.tif ]] || fail "the plug-in's layer was not written"

exit $((failures > 0))
