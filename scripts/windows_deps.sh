#!/usr/bin/env bash
# Builds, for one Windows architecture, the static libraries that Velkaro.dll and the Windows
# tests link: libjpeg-turbo, libpng and Little CMS from Debian's source packages (zlib comes
# from libz-mingw-w64-dev) and GoogleTest from libgtest-dev's sources, with mingw-w64.
# Builds are kept under ${VELKARO_WINDOWS_CACHE:-~/.cache/velkaro-windows}, keyed by the
# source versions, the compiler and this script, so a later run reuses them.
#   scripts/windows_deps.sh i686|x86_64     prints the folder the libraries are installed in
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

arch=${1:?usage: scripts/windows_deps.sh i686|x86_64}
case "$arch" in i686 | x86_64) ;; *) echo "unknown architecture $arch" >&2; exit 2 ;; esac
triplet=$arch-w64-mingw32
sources=(libjpeg-turbo libpng1.6 lcms2)

source_version() {
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -V | tail -1
}

key_text=$(
  for package in "${sources[@]}"; do echo "$package $(source_version "$package")"; done
  echo "googletest $(dpkg-query -W -f='${Version}' googletest)"
  echo "zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)"
  "$triplet-gcc-posix" --version | head -1
  sha256sum scripts/windows_deps.sh cmake/mingw-w64.cmake | cut -d' ' -f1
)
key=$(sha256sum <<<"$key_text" | cut -c1-16)
cache=${VELKARO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velkaro-windows}
prefix=$cache/$key/$arch
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
export VELKARO_WINDOWS_ARCH=$arch VELKARO_WINDOWS_PREFIX=$prefix
jobs=$(nproc)
cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -Wno-dev)
# The same float arithmetic as the toolchain file gives CMake builds.
fp_flags=""
[ "$arch" = i686 ] && fp_flags="-msse2 -mfpmath=sse"
zlib=(-DZLIB_LIBRARY="/usr/$triplet/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triplet/include")

(
  cd "$work"
  # Sources as Debian builds them: upstream with Debian's patches applied.
  apt-get source --download-only "${sources[@]}" >/dev/null 2>&1 ||
    apt-get source --download-only "${sources[@]}"
  for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done

  cmake -S libjpeg-turbo-*/ -B build-jpeg "${cmake_cross[@]}" -DENABLE_SHARED=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DWITH_SIMD=ON >/dev/null
  cmake --build build-jpeg --parallel "$jobs" >/dev/null
  cmake --install build-jpeg >/dev/null

  cmake -S libpng1.6-*/ -B build-png "${cmake_cross[@]}" "${zlib[@]}" -DPNG_SHARED=OFF \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
  cmake --build build-png --parallel "$jobs" >/dev/null
  cmake --install build-png >/dev/null

  (
    cd lcms2-*/
    ./configure --host="$triplet" CC="$triplet-gcc-posix" CFLAGS="-O2 $fp_flags" --prefix="$prefix" \
      --disable-shared --enable-static --without-jpeg --without-tiff --without-zlib >/dev/null
    make -C src -j"$jobs" install >/dev/null
    make -C include install >/dev/null
    mkdir -p "$prefix/lib/pkgconfig"
    cp lcms2.pc "$prefix/lib/pkgconfig/"
  )

  cmake -S /usr/src/googletest -B build-gtest "${cmake_cross[@]}" -DBUILD_GMOCK=ON >/dev/null
  cmake --build build-gtest --parallel "$jobs" >/dev/null
  cmake --install build-gtest >/dev/null
) >&2

echo "$key_text" >"$prefix/.complete"
echo "$prefix"
