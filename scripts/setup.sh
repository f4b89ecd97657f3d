#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Velkaro needs.
# Safe to run again: apt-get skips what is already there.
#   scripts/setup.sh           build, test and run
#   scripts/setup.sh --package the tools scripts/package.sh needs for Debian packages
#   scripts/setup.sh --bench   also the peer tools bench/compare.sh times, and clang for scripts/fuzz.sh
#   scripts/setup.sh --memcheck  also valgrind for scripts/memcheck.sh
# The options combine: scripts/setup.sh --bench --memcheck
set -euo pipefail

packages=(
  # build; help2man makes the man pages from the tool's --help
  cmake ninja-build g++ pkg-config ccache help2man
  # codecs and colour management
  libjpeg62-turbo-dev libpng-dev zlib1g-dev liblcms2-dev libgs-common
  # the newer formats, read through their own libraries
  libheif-dev libwebp-dev libjxl-dev
  # tester window
  qt6-base-dev
  # Python package, its tests and its batches on Dask; its wheel, built and installed into a
  # virtual environment by a test
  pybind11-dev python3-dev python3-pytest python3-distributed
  python3-setuptools python3-wheel python3-pip python3-venv
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg-turbo-progs
  # test-only yardsticks that make and decode the fixtures of tests/data/*/make_fixtures.py
  # and the GIF tests (giflib)
  netpbm python3-pil libgif-dev
  # test-only: libtiff as the TIFF reader's yardstick, its tools make the TIFF fixtures
  libtiff-dev libtiff-tools
  # test-only: exiftool reads the camera photos' metadata and their copies' independently
  libimage-exiftool-perl
  # test-only: the newer formats' own encoders make their fixtures and their decoders are the
  # yardsticks
  libheif-examples libavif-bin webp libjxl-tools
)

for option in "$@"; do
  case "$option" in
    --bench) packages+=(imagemagick libvips-tools time clang) ;;
    --memcheck) packages+=(valgrind) ;;
    # Debian packages: shared-library dependencies, the package checker
    --package) packages+=(dpkg-dev lintian) ;;
    *) echo "usage: scripts/setup.sh [--bench] [--memcheck] [--package]" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
