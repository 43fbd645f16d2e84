#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need, only when
# one is missing. Runs as root (or through sudo when available).
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools libboost-dev
  libexempi-dev libtiff-dev libjpeg62-turbo-dev liblcms2-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev qt5keychain-dev
  clang lld libimage-exiftool-perl libtiff-tools
  xvfb xauth)
# The window tests that run the program under a window manager and drive it as a user would.
packages+=(openbox xdotool)
# Benchmark anchors only: compared against, never linked into the product.
if [[ "${LUSTRANE_BENCH_ANCHORS:-0}" == 1 ]]; then
  packages+=(libvips-dev libopencv-dev libgegl-dev libjpeg-turbo-progs)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y "${missing[@]}"
fi
