#!/usr/bin/env sh
# Runs a command pinned to one core: the first of those the caller may use, so that it works
# inside a container or a taskset of its own. The program's pool sizes itself from the cores it
# may use, and gets one thread. Exit 77 (a skip for CTest) when taskset is missing.
# Usage: on-one-core.sh COMMAND [ARGUMENT]...
command -v taskset >/dev/null 2>&1 || { echo "no taskset"; exit 77; }
core=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
exec taskset -c "$core" "$@"
