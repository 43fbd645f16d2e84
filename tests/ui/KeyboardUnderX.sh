#!/usr/bin/env bash
# The filter window driven from the keyboard under a real X server and window manager
# (xdotool): Return and Space in the presets tree apply a preset and never reach OK, Ctrl+D
# in a number field selects the current image and leaves the number, a file handed over to the
# open window (also one whose name is no UTF-8) becomes current and is written with its own
# setting, the effect switcher opens and picks from the keyboard, and Return on Cancel cancels.
# Usage: KeyboardUnderX.sh PROGRAM PICTURE
# Exit 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -u
program=$(realpath "$1") picture=$(realpath "$2")
. "$(dirname "$0")/RealWindowSession.sh"
# The map's columns: class, name, x, y, width, height, "focus" or "-", then what the widget
# shows (text, value, current row, the window's title). The program writes it again within a
# twentieth of a second each time it is removed.
fresh_map() {
  sleep 0.15
  rm -f "$work/map"
  for _ in $(seq 60); do [[ -s $work/map ]] && return 0; sleep 0.05; done
  return 1
}
centre() {
  awk -v c="$1" -v n="${2:-}" '$1 == c && (n == "" || $2 == n) { print int($3 + $5 / 2), int($4 + $6 / 2); exit }' "$work/map"
}
focused() { awk '$7 == "focus" { print $1, $2; exit }' "$work/map"; }
focused_shows() { awk '$7 == "focus" { $1 = $2 = $3 = $4 = $5 = $6 = $7 = ""; sub(/^ +/, ""); print; exit }' "$work/map"; }
title() { awk 'NR == 1 { $1 = $2 = $3 = $4 = $5 = $6 = $7 = ""; sub(/^ +/, ""); print }' "$work/map"; }
sliders() { awk '$1 == "lustrane::CustomSlider" { print $3, $4, $8 }' "$work/map"; }
# Tab until the widget of that class (and name) has the focus; every stop is kept in $work/stops.
tab_to() {
  : >"$work/stops"
  for _ in $(seq 60); do
    xdotool key Tab
    fresh_map || return 1
    focused >>"$work/stops"
    awk -v c="$1" -v n="${2:-}" '$1 == c && (n == "" || $2 == n) { found = 1 } END { exit !found }' \
      <<<"$(focused)" && return 0
  done
  return 1
}
# Tab once round the whole cycle, back to where the focus was; the stops go to $work/stops.
tab_cycle() {
  local first
  xdotool key Tab
  fresh_map || return 1
  first=$(focused)
  : >"$work/stops"
  echo "$first" >>"$work/stops"
  for _ in $(seq 80); do
    xdotool key Tab
    fresh_map || return 1
    [[ $(focused) == "$first" ]] && return 0
    focused >>"$work/stops"
  done
  fail "Tab never came back to $first"
  return 1
}
# The effect popup is gone (the keys are the window's again).
popup_closed() {
  for _ in $(seq 40); do
    fresh_map && ! grep -q '^lustrane::FilterSwitchPopup ' "$work/map" && return 0
  done
  return 1
}
click() {
  local at
  at=$(centre "$@")
  [[ -n $at ]] || { fail "no $* in the window"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
  sleep 0.3
}
still_open() { sleep 0.7; kill -0 "$1" 2>/dev/null; }
ended() {
  for _ in $(seq 400); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}
sum() { md5sum <"$1"; }

# 1. The presets tree: Return and Space apply the highlighted preset and leave the window open.
cp "$picture" "$work/photo.jpg"
before=$(sum "$work/photo.jpg")
"$program" "$work/photo.jpg" 2>"$work/one.err" &
window=$!
if wait_for_window "$window" && tab_to lustrane::SettingsTreeWidget factorySettingsTree; then
  for key in Return space; do
    start=$(title) applied=0
    for _ in $(seq 8); do
      xdotool key Down "$key"
      still_open "$window" || { fail "$key in the presets tree closed the window"; break; }
      fresh_map && [[ $(title) != "$start" ]] && { applied=1; break; }
    done
    ((applied)) || fail "$key in the presets tree applied no preset (the title stayed \"$start\")"
  done
  xdotool key Escape
  ended "$window" || fail "Escape did not cancel the window"
else
  fail "the presets tree cannot be reached with Tab: $(cat "$work/one.err")"
fi
[[ $(sum "$work/photo.jpg") == "$before" ]] || fail "the presets tree's keys wrote the file"

# 2. Ctrl+D in a number field selects the current image only and leaves the number as it was.
cp "$picture" "$work/first.jpg"
cp "$picture" "$work/second.jpg"
rm -f "$work/map"
"$program" -s:Wood "$work/first.jpg" "$work/second.jpg" 2>"$work/two.err" &
window=$!
if wait_for_window "$window" && click lustrane::SliderEditBox && fresh_map; then
  field=$(focused_shows) levels=$(sliders)
  xdotool key ctrl+d
  fresh_map
  [[ $(focused) == "lustrane::SliderEditBox -" ]] || fail "Ctrl+D took the focus from the number field"
  [[ $(focused_shows) == "$field" ]] || fail "Ctrl+D changed the number \"$field\" into \"$(focused_shows)\""
  [[ $(sliders) == "$levels" ]] || fail "Ctrl+D moved a slider"
  # The next change is the current image's alone; Return is Finish Batch.
  xdotool key Up
  sleep 0.5
  xdotool key Return
  ended "$window" || fail "Return in the number field did not finish the batch"
  [[ $(sum "$work/first.jpg") != "$(sum "$work/second.jpg")" ]] ||
    fail "after Ctrl+D a change still went to both images"
else
  fail "no number field to type into: $(cat "$work/two.err")"
fi

# 3. A file handed over to the open window, named in bytes that are no UTF-8, becomes current:
# Ctrl+D selects it, the next change is its own, and Finish Batch writes both files.
handed=$work/$(printf 'lat\xe9in.jpg')
cp "$picture" "$work/opened.jpg"
cp "$picture" "$handed"
before=$(sum "$handed")
rm -f "$work/map"
"$program" "$work/opened.jpg" 2>"$work/three.err" &
window=$!
if wait_for_window "$window"; then
  # Files that come within 3 s of the first ones join the batch without becoming current.
  sleep 3
  "$program" "$handed" 2>"$work/handing.err" || fail "the second launch failed: $(cat "$work/handing.err")"
  current=0
  for _ in $(seq 40); do fresh_map && [[ $(title) == *"in.jpg]" ]] && { current=1; break; }; done
  ((current)) || fail "the handed file did not become current (title \"$(title)\")"
  grep -q "cannot be read" "$work/three.err" && fail "the handed file could not be read"
  click lustrane::SliderEditBox
  xdotool key ctrl+d Up
  sleep 0.5
  xdotool key Return
  ended "$window" || fail "Return did not finish the batch"
  [[ $(sum "$handed") != "$before" ]] || fail "the handed file was not written"
  [[ $(sum "$handed") != "$(sum "$work/opened.jpg")" ]] ||
    fail "the change after Ctrl+D went to the image that was not current"
else
  fail "the window did not open: $(cat "$work/three.err")"
fi

# 4. The effect switcher from the keyboard (the focus starts on it); the tool bar's and the
# presets' commands are Tab stops; Return on Cancel cancels.
cp "$picture" "$work/photo.jpg"
before=$(sum "$work/photo.jpg")
rm -f "$work/map"
"$program" "$work/photo.jpg" 2>"$work/four.err" &
window=$!
if wait_for_window "$window" && fresh_map; then
  [[ $(focused) == "lustrane::FilterSwitchControl filterSwitchControl" ]] ||
    fail "the focus starts on $(focused), not on the effect switcher"
  start=$(title)
  xdotool key Return
  sleep 0.4
  # One icon further, whichever end of its list the current effect is at.
  xdotool key Left Left Right
  sleep 0.2
  xdotool key Return
  still_open "$window" || fail "Return in the effect popup closed the window"
  popup_closed || fail "the effect popup stayed open after Return"
  [[ $(title) != "$start" ]] || fail "the effect popup picked no effect from the keyboard (\"$start\")"
  if tab_cycle; then
    for stop in "lustrane::FilterSwitchControl filterSwitchControl" "QComboBox splitModeBox" \
      "QToolButton toolbarHelpButton" "QToolButton presetMenuButton" "QPushButton mainOKButton" \
      "QPushButton mainCancelButton"; do
      grep -qx "$stop" "$work/stops" || fail "no Tab stop on $stop"
    done
  fi
  # After Tab, Space opens the popup as well. The cycle ended on the stop after the switcher.
  start=$(title)
  xdotool key shift+Tab
  fresh_map
  [[ $(focused) == "lustrane::FilterSwitchControl filterSwitchControl" ]] ||
    fail "Shift+Tab from the next stop does not come back to the switcher"
  xdotool key space
  sleep 0.4
  xdotool key Left Left Right
  sleep 0.2
  xdotool key Return
  still_open "$window" || fail "the effect popup closed the window"
  popup_closed || fail "the effect popup stayed open after Return"
  [[ $(title) != "$start" ]] || fail "Space on the switcher opened no popup (\"$start\")"
  # As many Tabs as the cycle took from the switcher to Cancel.
  steps=$(grep -n -x "QPushButton mainCancelButton" "$work/stops" | cut -d: -f1)
  [[ -n $steps ]] && xdotool key --delay 30 --repeat "$steps" Tab
  fresh_map
  [[ $(focused) == "QPushButton mainCancelButton" ]] || fail "Tab does not reach Cancel (at $(focused))"
  xdotool key Return
  ended "$window" || fail "Return on Cancel left the window open"
else
  fail "the window did not open: $(cat "$work/four.err")"
fi
[[ $(sum "$work/photo.jpg") == "$before" ]] || fail "Return on Cancel wrote the file"

exit $((failures > 0))
