#!/usr/bin/env bash
# The filter window, minimised under a window manager, comes back when the user clicks the
# plug-in's waiting dialog, which has the focus and so gets no focus event from the click.
# Run on a display of its own with openbox: with-xvfb.sh --wm WaitingDialogClickUnderWm.sh
# PROGRAM TESTHOST PLUGIN PICTURE. Exit 77 (skipped) without xdotool, xprop or a window manager.
set -u
program=$(realpath "$1") testhost=$(realpath "$2") plugin=$(realpath "$3") picture=$(realpath "$4")
for tool in xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool"; exit 77; }
done
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "no window manager"; exit 77; }

work=$(mktemp -d)
cleanup() {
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

export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 HOME=$work/home XDG_CONFIG_HOME=$work/home/config
export XDG_DATA_HOME=$work/home/data LUSTRANE_TEST_WINDOW_MAP=$work/map
mkdir -p "$XDG_CONFIG_HOME/Vantroke"
printf '[FilterDialog]\nAnalyticsEnabled=false\n' >"$XDG_CONFIG_HOME/Vantroke/Lustrane 7.conf"

# WM_STATE of a window: Normal or Iconic.
state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
await_state() {
  for _ in $(seq 200); do [[ $(state "$1") == "$2" ]] && return 0; sleep 0.05; done
  return 1
}

LUSTRANE_SERVER_PATH=$program "$testhost" --plugin "$plugin" --in "$picture" --out "$work/layer.tif" \
  --setting "Brick Wall" --dialog >"$work/host.out" 2>"$work/host.err" &
host=$!
for _ in $(seq 1200); do [[ -s $work/map ]] && break; kill -0 "$host" 2>/dev/null || break; sleep 0.05; done
[[ -s $work/map ]] || { echo "FAILED: the filter window did not open: $(cat "$work/host.err")"; exit 1; }
filter=$(xdotool search --onlyvisible --name '^Lustrane 7 - ' 2>/dev/null | head -n1)
dialog=$(xdotool search --onlyvisible --name '^Lustrane 7$' 2>/dev/null | head -n1)
[[ -n $filter && -n $dialog ]] || { echo "FAILED: no filter window ($filter) or waiting dialog ($dialog)"; exit 1; }

# Once the window manager has taken the window on.
await_state "$filter" Normal || fail "the filter window was not shown"
xdotool windowminimize "$filter"
await_state "$filter" Iconic || fail "the filter window did not minimise"
sleep 1
[[ $(state "$filter") == Iconic ]] || fail "the filter window came back unasked"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# shellcheck disable=SC2153
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
await_state "$filter" Normal || fail "a click on the waiting dialog did not bring the filter window back"

xdotool windowactivate --sync "$filter" key Escape 2>/dev/null
for _ in $(seq 200); do kill -0 "$host" 2>/dev/null || break; sleep 0.05; done
kill -0 "$host" 2>/dev/null && fail "Escape did not cancel the filter window"
wait "$host" 2>/dev/null
grep -qx "start 1" "$work/host.out" || fail "the run was not cancelled: $(cat "$work/host.out")"
exit $((failures > 0))
