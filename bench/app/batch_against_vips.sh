#!/usr/bin/env bash
# A headless batch against a plain read-blur-write, in turns, on the same files:
#   bench/app/batch_against_vips.sh CORES ROUNDS SETTING PROGRAM... -- FILE...
# Each round runs every PROGRAM (lustrane7 -no-ui "-s:SETTING" on fresh copies of all FILEs, one
# process) and then `vips gaussblur` sigma 10 plus save of each FILE (one process a file), all
# pinned with taskset to CORES. Prints per run: wall seconds, CPU seconds (user + system) and
# peak resident MB, then each program's best wall and CPU as a ratio to vips's best.
set -euo pipefail
cores="$1" rounds="$2" setting="$3"
shift 3
programs=()
while (($#)) && [[ "$1" != "--" ]]; do programs+=("$1"); shift; done
shift
files=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
mkdir -p "$HOME"
measure() { # label command...
  local label="$1"; shift
  local out="$work/time"
  /usr/bin/time -f "%e %U %S %M" -o "$out" taskset -c "$cores" "$@" >/dev/null 2>"$work/err" || {
    echo "$label failed:"; cat "$work/err"; return 1; }
  read -r wall user sys rss <"$out"
  printf '%-40s wall %6.2f s  cpu %6.2f s  peak %7.1f MB\n' "$label" "$wall" "$(echo "$user + $sys" | bc)" \
    "$(echo "scale=1; $rss / 1024" | bc)"
  echo "$label $wall $(echo "$user + $sys" | bc) $rss" >>"$work/all"
}
vipsrun() {
  for f in "${files[@]}"; do
    vips gaussblur "$f" "$work/vips-out.${f##*.}" 10
  done
}
for ((r = 0; r < rounds; ++r)); do
  for p in "${programs[@]}"; do
    copies=()
    for f in "${files[@]}"; do cp "$f" "$work/$(basename "$f")"; copies+=("$work/$(basename "$f")"); done
    measure "$p" "$p" -no-ui "-s:$setting" "${copies[@]}"
  done
  # vips runs once per file; time sums over its processes.
  measure vips bash -c "$(declare -f vipsrun); files=(${files[*]@Q}); work=${work@Q}; vipsrun"
done
echo "best of $rounds:"
awk '{ if (!($1 in w) || $2 < w[$1]) w[$1] = $2; if (!($1 in c) || $3 < c[$1]) c[$1] = $3;
       if (!($1 in m) || $4 > m[$1]) m[$1] = $4 }
     END { for (k in w) if (k != "vips")
             printf "%-40s wall %.2f x vips, cpu %.2f x vips, peak %.1f MB (vips %.1f MB)\n", k, w[k] / w["vips"],
                    c[k] / c["vips"], m[k] / 1024, m["vips"] / 1024 }' "$work/all"
