#!/usr/bin/env bash
# The filter window driven from the keyboard under a real X server and window manager
# (xdotool): Return in the presets tree applies a preset and never reaches OK, Space there
# shows the original and applies nothing; undo and redo in a number field keep the focus there;
# undo and redo either side of F5; a file handed over to the open window (also one whose name
# is no UTF-8, also a window started with a setting) becomes current and is written with its
# own setting; the window opens on OK, Tab follows the screen and skips the tool bar, the
# effect switcher and the help button; after an effect switch the keyboard's place shows; Return
# on Cancel cancels.
# Usage: KeyboardUnderX.sh PROGRAM PICTURE
# Exit 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -u
program=$(realpath "$1") picture=$(realpath "$2")
. "$(dirname "$0")/RealWindowSession.sh"
# The map's columns: class, name, x, y, width, height, "focus" or "-", then what the widget
# shows (text, value, current row or item, the window's title). The program writes it again
# within a twentieth of a second each time it is removed.
centre() {
  awk -v c="$1" -v n="${2:-}" '$1 == c && (n == "" || $2 == n) { print int($3 + $5 / 2), int($4 + $6 / 2); exit }' "$work/map"
}
focused() { awk '$7 == "focus" { print $1, $2; exit }' "$work/map"; }
# The widget with the focus and where it is on the screen.
focused_at() { awk '$7 == "focus" { print $1, $2, $3, $4; exit }' "$work/map"; }
focused_shows() { awk '$7 == "focus" { $1 = $2 = $3 = $4 = $5 = $6 = $7 = ""; sub(/^ +/, ""); print; exit }' "$work/map"; }
title() { awk 'NR == 1 { $1 = $2 = $3 = $4 = $5 = $6 = $7 = ""; sub(/^ +/, ""); print }' "$work/map"; }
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
# Tab once round the whole cycle, back to where the focus was; the stops (class, name, x, y)
# go to $work/stops.
tab_cycle() {
  local first
  xdotool key Tab
  fresh_map || return 1
  first=$(focused_at)
  : >"$work/stops"
  echo "$first" >>"$work/stops"
  for _ in $(seq 80); do
    xdotool key Tab
    fresh_map || return 1
    [[ $(focused_at) == "$first" ]] && return 0
    focused_at >>"$work/stops"
  done
  fail "Tab never came back to $first"
  return 1
}
# The line number of a stop in $work/stops.
stop_at() { grep -n "^$1 " "$work/stops" | head -n1 | cut -d: -f1; }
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

# 1. The presets tree: Return applies the highlighted preset and leaves the window open; Space
# shows the original there as elsewhere and applies nothing.
if open_window && tab_to lustrane::SettingsTreeWidget factorySettingsTree; then
  start=$(title) applied=0
  for _ in $(seq 8); do
    xdotool key Down Return
    still_open "$window" || { fail "Return in the presets tree closed the window"; break; }
    fresh_map && [[ $(title) != "$start" ]] && { applied=1; break; }
  done
  ((applied)) || fail "Return in the presets tree applied no preset (the title stayed \"$start\")"
  start=$(title)
  xdotool key Down space
  still_open "$window" || fail "Space in the presets tree closed the window"
  fresh_map
  [[ $(title) == "$start" ]] || fail "Space in the presets tree applied a preset (\"$(title)\")"
  xdotool key Escape
  ended "$window" || fail "Escape did not cancel the window"
else
  fail "the presets tree cannot be reached with Tab: $(cat "$work/window.err")"
fi
[[ $(sum "$work/photo.jpg") == "$before" ]] || fail "the presets tree's keys wrote the file"

# 2. Undo and redo typed in a number field keep the focus in the field, and bring the numbers
# back.
if open_window -s:Wood && click lustrane::SliderEditBox && fresh_map; then
  field=$(focused_shows)
  press Up
  changed=$(focused_shows)
  [[ $changed != "$field" ]] || fail "Up in the number field changed nothing"
  for key in ctrl+z ctrl+y; do
    press "$key"
    [[ $(focused) == "lustrane::SliderEditBox -" ]] || fail "$key in the number field moved the focus to $(focused)"
  done
  fresh_map
  [[ $(focused_shows) == "$changed" ]] || fail "undo and redo gave \"$(focused_shows)\", not \"$changed\""
  xdotool key Escape
  ended "$window" || fail "Escape did not cancel the window"
else
  fail "no number field to type into: $(cat "$work/window.err")"
fi
[[ $(sum "$work/photo.jpg") == "$before" ]] || fail "Escape wrote the file"

# 3. A file handed over to the open window, named in bytes that are no UTF-8, becomes current:
# Ctrl+D (outside a field) selects it, the next change is its own, and Finish Batch writes
# both files.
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
  xdotool key ctrl+d
  click lustrane::SliderEditBox
  xdotool key Up
  sleep 0.5
  xdotool key Return
  ended "$window" || fail "Return did not finish the batch"
  [[ $(sum "$handed") != "$before" ]] || fail "the handed file was not written"
  [[ $(sum "$handed") != "$(sum "$work/opened.jpg")" ]] ||
    fail "the change after Ctrl+D went to the image that was not current"
else
  fail "the window did not open: $(cat "$work/three.err")"
fi

# 4. A window started with a setting: F5, then undo and redo go either side of the reset; a
# second launch hands its file over to it.
cp "$picture" "$work/later.jpg"
if open_window -s:"Marble, Black Marquina" && fresh_map; then
  shown=$(title)
  [[ $shown == *"Black Marquina"* ]] || fail "the window shows no Black Marquina: \"$shown\""
  press F5
  reset=$(title)
  [[ $reset != "$shown" ]] || fail "F5 changed nothing"
  for key in ctrl+z ctrl+y; do
    press "$key"
    want=$shown
    [[ $key == ctrl+y ]] && want=$reset
    [[ $(title) == "$want" ]] || fail "$key after F5 gave \"$(title)\", not \"$want\""
  done
  # A launch that opened a window of its own would wait there.
  timeout 60 "$program" "$work/later.jpg" >"$work/handing.out" 2>&1 || fail "the second launch failed: $(cat "$work/handing.out")"
  grep -q "handed 1 file over" "$work/handing.out" ||
    fail "the window started with a setting took no hand-over: $(cat "$work/handing.out")"
  batch=0
  for _ in $(seq 40); do
    fresh_map && grep -q '^QPushButton mainOKButton .* Finish Batch$' "$work/map" && { batch=1; break; }
  done
  ((batch)) || fail "the handed file did not join the window's images"
  xdotool key Escape
  ended "$window" || fail "Escape did not cancel the window"
else
  fail "the window did not open: $(cat "$work/window.err")"
fi
kill "$window" 2>/dev/null

# 5. The window opens with the focus on OK. Tab goes down the left pane, the preview's row and
# the right pane to OK and Cancel, and skips the tool bar's buttons, the split box, the help
# button and the effect switcher. After an effect switch the keyboard's place shows; Return on
# Cancel cancels.
if open_window && fresh_map; then
  [[ $(focused) == "QPushButton mainOKButton" ]] || fail "the focus starts on $(focused), not on OK"
  if tab_cycle; then
    for stop in lustrane::FilterSwitchControl QComboBox.splitModeBox QToolButton.toolbarHelpButton \
      lustrane::CustomButton QListWidget; do
      grep -q "^${stop/./ } " "$work/stops" && fail "$stop is a Tab stop"
    done
    last=0
    # The cycle starts on Cancel, the stop after OK.
    for stop in "QPushButton mainCancelButton" "lustrane::ButtonTabWidget miniTab" "QToolButton presetMenuButton" \
      "lustrane::SettingsTreeWidget factorySettingsTree" "QComboBox zoomLevelCombo" "lustrane::SliderEditBox -" \
      "QPushButton mainOKButton"; do
      at=$(stop_at "$stop")
      [[ -n $at ]] || { fail "no Tab stop on $stop"; continue; }
      ((at > last)) || fail "Tab reaches $stop out of the screen's order: $(tr '\n' ',' <"$work/stops")"
      last=$at
    done
    # The number fields top to bottom.
    awk '$1 == "lustrane::SliderEditBox" { if ($4 < y) bad = 1; y = $4 } END { exit bad }' "$work/stops" ||
      fail "Tab goes up the number fields: $(tr '\n' ',' <"$work/stops")"
  fi
  # A preset highlighted in the tree, then another effect: the tree keeps the focus with one of
  # the new effect's presets marked, or the focus is where it shows.
  if tab_to lustrane::SettingsTreeWidget factorySettingsTree; then
    xdotool key Down Right Down
    click lustrane::FilterSwitchControl
    fresh_map
    start=$(title)
    at=$(awk '$1 == "QListWidget" && $2 == "filterSwitchIconList" { print int($3 + 60), int($4 + 60); exit }' "$work/map")
    if [[ -n $at ]]; then
      # shellcheck disable=SC2086
      xdotool mousemove $at click 1
      popup_closed || fail "the effect popup stayed open after a pick"
      [[ $(title) != "$start" ]] || fail "the effect popup picked no effect (\"$start\")"
      fresh_map
      shows=$(focused_shows)
      case $(focused) in
        "lustrane::SettingsTreeWidget factorySettingsTree")
          [[ $shows != - && -n $shows ]] || fail "after the switch the presets tree has the focus and no item marked" ;;
        "") fail "after the switch nothing has the focus" ;;
      esac
    else
      fail "the effect popup did not open"
    fi
  fi
  tab_to QPushButton mainCancelButton || fail "Tab does not reach Cancel"
  xdotool key Return
  ended "$window" || fail "Return on Cancel left the window open"
else
  fail "the window did not open: $(cat "$work/window.err")"
fi
[[ $(sum "$work/photo.jpg") == "$before" ]] || fail "Return on Cancel wrote the file"

exit $((failures > 0))
