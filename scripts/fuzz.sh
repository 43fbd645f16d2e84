#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed files for a
# fixed time (20 s unless LUSTRANE_FUZZ_SECONDS says otherwise): enough to catch a
# reader that falls over at once, within the time a two-core CI machine has.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${LUSTRANE_FUZZ_SECONDS:-20}"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUSTRANE_SANITIZE=ON -DLUSTRANE_BENCH=OFF -DLUSTRANE_FUZZ=ON
cmake --build build/fuzz --target fuzz_jpeg_reader fuzz_tiff_reader fuzz_preset_reader fuzz_zip_reader \
  fuzz_link_messages fuzz_link_geometry fuzz_link_transport fuzz_preset_values fuzz_preset_cache fuzz_reflection_maps \
  fuzz_window_state
# Each fuzzer runs on one core: run as many at once as there are cores.
parallel="$(nproc)"
logs="build/fuzz/logs"
mkdir -p "$logs"
rm -f "$logs"/*.status
running=0
targets=(jpeg:fuzz_jpeg_reader tiff:fuzz_tiff_reader preset:fuzz_preset_reader zip:fuzz_zip_reader
  link:fuzz_link_messages geometry:fuzz_link_geometry transport:fuzz_link_transport values:fuzz_preset_values
  cache:fuzz_preset_cache maps:fuzz_reflection_maps window:fuzz_window_state)
for target in "${targets[@]}"; do
  t="${target%%:*}"
  exe="${target#*:}"
  mkdir -p "build/fuzz/corpus/$t"
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
  (
    status=0
    build/fuzz/tests/fuzz/${exe} -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
      "build/fuzz/corpus/$t" "tests/fuzz/seeds/$t" > "$logs/$exe.log" 2>&1 || status=$?
    echo "$status" > "$logs/$exe.status"
  ) &
  running=$((running + 1))
done
wait
failed=0
for target in "${targets[@]}"; do
  exe="${target#*:}"
  status="$(cat "$logs/$exe.status" 2>/dev/null || echo 1)"
  echo "fuzzing ${exe} for ${seconds} s"
  tail -n 12 "$logs/$exe.log"
  if [[ $status -ne 0 ]]; then
    echo "${exe} failed with status $status" >&2
    failed=$status
  fi
done
exit "$failed"
