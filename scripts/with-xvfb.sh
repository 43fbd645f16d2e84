#!/usr/bin/env bash
# Runs a command under a virtual X server of its own: the display's number is
# the server's own choice (-displayfd), so tests started at once never share or
# take each other's display, as xvfb-run -a can. With DISPLAY already set the
# command runs there. Exit 77 (a skip for CTest) when Xvfb is missing.
# Usage: with-xvfb.sh [--wm] COMMAND [ARGUMENT]...   (--wm: openbox as well)
set -u
wm=0
if [[ ${1:-} == --wm ]]; then
  wm=1
  shift
fi
if [[ -n ${DISPLAY:-} ]]; then
  exec "$@"
fi
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb"; exit 77; }
work=$(mktemp -d)
cleanup() {
  # Only jobs of ours still running: one that has ended may have left its number to another's
  # process (another test's X server) by now.
  local running
  running=$(jobs -pr)
  # shellcheck disable=SC2086
  [[ -z $running ]] || kill $running 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
if ((wm)) && command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >/dev/null 2>&1 &
fi
"$@"
status=$?
exit "$status"
