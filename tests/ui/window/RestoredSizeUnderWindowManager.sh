#!/bin/sh
# A window closed at a size its tool bar only reaches once laid out (1150 x 700 here) opens
# again at that size. Runs the program under its own Xvfb with openbox, as a user would see it.
# usage: RestoredSizeUnderWindowManager.sh PROGRAM PICTURE
set -u
program=$1
picture=$2
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing: skipped"; exit 77; }
done
work=$(mktemp -d)
xvfb=""
wm=""
app=""
cleanup() {
  for pid in $app $wm $xvfb; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
# The program writes this map once its preview is drawn: the window is laid out by then.
export LUSTRANE_TEST_WINDOW_MAP="$work/map"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME/Vantroke"
# The statistics question would take the first Escape.
printf '[FilterDialog]\nAnalyticsEnabled=false\n' >"$XDG_CONFIG_HOME/Vantroke/Lustrane 7.conf"
cp "$picture" "$work/picture.jpg"

# Starts the program and sets window once its window is shown.
open_window() {
  rm -f "$work/map"
  "$program" "$work/picture.jpg" >>"$work/log" 2>&1 &
  app=$!
  for _ in $(seq 1200); do
    window=$(xdotool search --onlyvisible --pid "$app" --name '^Lustrane 7 - ' 2>/dev/null | head -n 1)
    if [ -n "$window" ] && [ -s "$work/map" ]; then
      # The window is made again once while it opens: take the one that stays.
      sleep 1
      window=$(xdotool search --onlyvisible --pid "$app" --name '^Lustrane 7 - ' 2>/dev/null | head -n 1)
      [ -n "$window" ] && return 0
    fi
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
close_window() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1
  xdotool key Escape
  wait "$app"
  app=""
}
size_of() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'
}

open_window || { echo "no window"; cat "$work/log"; exit 1; }
xdotool windowsize "$window" 1150 700
for _ in $(seq 100); do
  resized=$(size_of "$window")
  [ "$resized" = "1150x700" ] && break
  sleep 0.1
done
close_window "$window"
open_window || { echo "no window the second time"; cat "$work/log"; exit 1; }
sleep 1
reopened=$(size_of "$window")
close_window "$window"
echo "closed at $resized, opened at $reopened"
[ "$resized" = "1150x700" ] && [ "$reopened" = "$resized" ]
