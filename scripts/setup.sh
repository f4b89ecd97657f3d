#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Velkaro needs.
# Safe to run again: apt-get skips what is already there.
#   scripts/setup.sh           build, test and run (also the Windows cross-build and wine)
#   scripts/setup.sh --package the tools scripts/package.sh needs for Debian packages
#   scripts/setup.sh --bench   also the peer tools bench/compare.sh times, and clang for scripts/fuzz.sh
# The options combine: scripts/setup.sh --bench --package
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
  # test-only: valgrind's memcheck runs the newer formats' readers (and scripts/memcheck.sh)
  valgrind
  # Windows: the mingw-w64 cross compilers (POSIX threads, for std::thread), zlib for them,
  # the assembler of libjpeg-turbo's SIMD code, dpkg-source for Debian's source packages of
  # the other codecs, wine for 64-bit and 32-bit programs, zip for the release archives
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev
  wine wine64 wine32:i386 zip
)

for option in "$@"; do
  case "$option" in
    --bench) packages+=(imagemagick libvips-tools time clang) ;;
    # Debian packages: shared-library dependencies, the package checker
    --package) packages+=(dpkg-dev lintian) ;;
    *) echo "usage: scripts/setup.sh [--bench] [--package]" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
needs_update=false

# wine32 is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  needs_update=true
fi

# The Windows build compiles codecs from Debian's source packages of the release's main suite:
# a deb-src entry beside the system's own entry for that suite.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
source_list=/etc/apt/sources.list.d/velkaro-source-packages.sources
if [ ! -e "$source_list" ]; then
  suite_uri() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
      awk -v suite="$codename" '$2 == suite { print $1; exit }'
  }
  uris=$(suite_uri)
  # A machine that never read its package lists knows no entries yet.
  if [ -z "$uris" ]; then
    "${sudo_cmd[@]}" apt-get update
    uris=$(suite_uri)
  fi
  if [ -z "$uris" ]; then
    echo "setup: no Debian entry for $codename to take the source packages from" >&2
    exit 1
  fi
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
    "$uris" "$codename" /usr/share/keyrings/debian-archive-keyring.gpg |
    "${sudo_cmd[@]}" tee "$source_list" >/dev/null
  needs_update=true
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || [ "$needs_update" = true ]; then
  "${sudo_cmd[@]}" apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
