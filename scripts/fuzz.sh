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
  fuzz_link_messages fuzz_link_geometry fuzz_link_transport fuzz_preset_values fuzz_preset_cache
for target in jpeg:fuzz_jpeg_reader tiff:fuzz_tiff_reader preset:fuzz_preset_reader zip:fuzz_zip_reader \
  link:fuzz_link_messages geometry:fuzz_link_geometry transport:fuzz_link_transport values:fuzz_preset_values \
  cache:fuzz_preset_cache; do
  t="${target%%:*}"
  exe="${target#*:}"
  mkdir -p "build/fuzz/corpus/$t"
  echo "fuzzing ${exe} for ${seconds} s"
  build/fuzz/tests/fuzz/${exe} -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    "build/fuzz/corpus/$t" "tests/fuzz/seeds/$t" 2>&1 | tail -n 12
  # tail hides the fuzzer's status: take it from the pipe.
  status=${PIPESTATUS[0]}
  if [[ $status -ne 0 ]]; then
    echo "${exe} failed with status $status" >&2
    exit "$status"
  fi
done
