#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need, only when
# one is missing. Runs as root (or through sudo when available).
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools libboost-dev
  libexempi-dev libtiff-dev libjpeg62-turbo-dev liblcms2-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev qt5keychain-dev
  clang lld libimage-exiftool-perl libtiff-tools
  xvfb xauth libx11-dev openbox xdotool)
# The GIMP plug-in and its tests: GIMP 2.10 and libgimp, without what they only recommend.
plain=(gimp libgimp2.0-dev)
# Benchmark anchors only: compared against, never linked into the product.
if [[ "${LUSTRANE_BENCH_ANCHORS:-0}" == 1 ]]; then
  packages+=(libvips-dev libvips-tools libopencv-dev libgegl-dev libjpeg-turbo-progs)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
missingPlain=()
for p in "${plain[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missingPlain+=("$p")
done
if ((${#missing[@]} + ${#missingPlain[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  if ((${#missing[@]})); then
    $SUDO apt-get install -y "${missing[@]}"
  fi
  if ((${#missingPlain[@]})); then
    $SUDO apt-get install -y --no-install-recommends "${missingPlain[@]}"
  fi
fi
