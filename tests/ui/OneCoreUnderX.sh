#!/usr/bin/env bash
# The real window pinned to one core (its pool then has one thread) under a real X server and
# window manager, driven with xdotool: the preview is drawn, the window answers a click and a
# changed value, OK renders with that value, and a batch of three finishes. A window that
# freezes never writes its map again and fails by the waits' time-outs.
# Usage: OneCoreUnderX.sh PROGRAM PICTURE
# Exit 77 (skipped) when Xvfb, openbox, xdotool or taskset is missing.
set -u
program=$(realpath "$1") picture=$(realpath "$2")
one_core="$(dirname "$(realpath "$0")")/../../scripts/on-one-core.sh"
command -v taskset >/dev/null 2>&1 || { echo "no taskset"; exit 77; }
. "$(dirname "$0")/RealWindowSession.sh"
# A frozen window ends only by SIGKILL; left running it would take the next windows' files.
window=
trap '[[ -z $window ]] || kill -9 "$window" 2>/dev/null; cleanup' EXIT
centre() {
  awk -v c="$1" -v n="${2:-}" '$1 == c && (n == "" || $2 == n) { print int($3 + $5 / 2), int($4 + $6 / 2); exit }' "$work/map"
}
shows() { awk -v c="$1" '$1 == c { $1 = $2 = $3 = $4 = $5 = $6 = $7 = ""; sub(/^ +/, ""); print; exit }' "$work/map"; }
ended() {
  for _ in $(seq 600); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}
sum() { md5sum <"$1"; }
# OK (Finish Batch over a batch), clicked.
press_ok() {
  local at
  at=$(centre QPushButton mainOKButton)
  [[ -n $at ]] || { fail "no OK button in the window"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}
# Starts the window on one core over the files; its PID in $window.
open_window() {
  rm -f "$work/map"
  sh "$one_core" "$program" "$@" 2>>"$work/program.err" &
  window=$!
  wait_for_window "$window" && return 0
  fail "the window on one core did not draw its preview: $(cat "$work/program.err")"
  # A frozen window ends only so; the next one would hand its files over to it.
  kill -9 "$window" 2>/dev/null
  return 1
}

# 1. One file: a changed value reaches the preview and OK, on one core.
cp "$picture" "$work/unchanged.jpg"
cp "$picture" "$work/changed.jpg"
before=$(sum "$work/changed.jpg")
if open_window "$work/unchanged.jpg"; then
  press_ok
  ended "$window" || fail "OK on one core did not end the window"
  kill -9 "$window" 2>/dev/null
fi
if open_window "$work/changed.jpg"; then
  at=$(centre lustrane::SliderEditBox)
  old=$(shows lustrane::SliderEditBox)
  if [[ -n $at ]]; then
    # shellcheck disable=SC2086
    xdotool mousemove $at click --repeat 3 --delay 60 1
    sleep 0.3
    typed=$(( ${old%%.*} == 7 ? 9 : 7 ))
    xdotool type --delay 40 "$typed"
    xdotool key Tab
    fresh_map || fail "the window froze after a changed value"
    [[ $(shows lustrane::SliderEditBox) == "$typed"* ]] || fail "the value shows $(shows lustrane::SliderEditBox), not $typed"
    # The preview renders the new value meanwhile; the window keeps answering.
    sleep 2
    fresh_map || fail "the window froze while the preview rendered"
  else
    fail "no number field in the window"
  fi
  press_ok
  ended "$window" || fail "OK on one core did not end the window"
  kill -9 "$window" 2>/dev/null
fi
[[ $(sum "$work/changed.jpg") != "$before" ]] || fail "OK on one core left the file as it was"
[[ $(sum "$work/changed.jpg") != $(sum "$work/unchanged.jpg") ]] || fail "the changed value did not reach OK's render"

# 2. A batch of three: the strip's thumbnails render on the pool's only thread beside the
# window; a click in the strip is answered and Finish Batch writes all three.
for name in first second third; do cp "$picture" "$work/$name.jpg"; done
if open_window "$work/first.jpg" "$work/second.jpg" "$work/third.jpg"; then
  sleep 1
  at=$(centre lustrane::MultipleThumbnailsWidget)
  # shellcheck disable=SC2086
  [[ -n $at ]] && xdotool mousemove $at click 1
  fresh_map || fail "the batch's window froze after a click in the strip"
  press_ok
  ended "$window" || fail "Finish Batch on one core did not end the window"
  kill -9 "$window" 2>/dev/null
fi
for name in first second third; do
  [[ $(sum "$work/$name.jpg") != "$before" ]] || fail "Finish Batch on one core left $name.jpg as it was"
done

exit $((failures > 0))
