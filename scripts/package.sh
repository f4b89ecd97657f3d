#!/usr/bin/env bash
# Builds the Debian packages (libvelkaro1, libvelkaro-dev, velkaro, velkaro-tester,
# python3-velkaro) into build-package/ from an optimised build installed under /usr, checks
# them with lintian, and builds the Python wheel into dist/; with --windows, the release zip of
# each Windows architecture from the builds that scripts/windows.sh made (Velkaro.dll,
# velkaro.exe, velkaro.h and a README).
#   scripts/package.sh
#   scripts/package.sh --windows [i686|x86_64 ...]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --windows ]; then
  shift
  arches=("$@")
  [ "${#arches[@]}" -gt 0 ] || arches=(i686 x86_64)
  version=$(sed -n 's/^project(Velkaro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  mkdir -p build-package
  for arch in "${arches[@]}"; do
    name=velkaro-$version-windows-$arch
    stage=build-package/$name
    rm -rf "$stage" "$stage.zip"
    mkdir -p "$stage"
    for file in Velkaro.dll velkaro.exe; do
      "$arch-w64-mingw32-strip" -o "$stage/$file" "build-windows-$arch/$file"
    done
    cp include/velkaro.h "$stage/"
    # Windows users read CR LF.
    sed 's/$/\r/' packaging/windows-readme.txt >"$stage/README.txt"
    (cd build-package && zip -q -r "$name.zip" "$name")
    rm -rf "$stage"
    echo "build-package/$name.zip"
  done
  exit 0
fi
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELKARO_TESTS=OFF -DVELKARO_BENCH=OFF >/dev/null
cmake --build build-package --parallel "$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error build-package/*.deb
scripts/build_wheel.sh build-package dist
