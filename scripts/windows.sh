#!/usr/bin/env bash
# Cross-builds Velkaro.dll and velkaro.exe for 32-bit and 64-bit Windows with mingw-w64 into
# build-windows-<arch>/, checks what the DLL exports and imports, runs the Windows tests under
# wine, checks that the copies of the samples and of the PNG test suite (tests/data/pngsuite)
# are byte for byte those of the Linux tool, and makes the release zips.
# Both architectures run the C caller of the DLL (where the calling convention differs) and the
# byte-identity check; the library's portable test programs run in the 64-bit build only, as
# the code they test is the same in both.
#   scripts/windows.sh [i686|x86_64 ...]      (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."

arches=("$@")
[ "${#arches[@]}" -gt 0 ] || arches=(i686 x86_64)

cache=${VELKARO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velkaro-windows}
export VELKARO_WINDOWS_CACHE=$cache
# Quiet wine, in a prefix of its own; no offer to install its .NET and HTML engines.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=${WINEPREFIX:-$cache/wine}
mkdir -p "$WINEPREFIX"
wineboot --init >/dev/null 2>&1

# The reference of the byte-identity check.
echo "== linux tool"
scripts/build.sh release velkaro >/dev/null

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Velkaro.dll exports ResizeImage alone, by that name; the DLL and the tool import nothing
# but the system's own libraries.
check_binaries() {
  local build=$1 objdump=$2
  local exports
  exports=$("$objdump" -p "$build/Velkaro.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^\s*\[ *[0-9]*\] //p')
  echo "exports: $exports"
  [ "$exports" = "ResizeImage" ] || { echo "Velkaro.dll must export ResizeImage alone" >&2; return 1; }
  local file imports
  for file in "$build/Velkaro.dll" "$build/velkaro.exe"; do
    imports=$("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p' | sort -u | tr '\n' ' ')
    echo "$(basename "$file") imports: $imports"
    for dll in $imports; do
      case "${dll,,}" in
        kernel32.dll | msvcrt.dll | shell32.dll | user32.dll | advapi32.dll) ;;
        *) echo "$(basename "$file") needs $dll, which Windows does not have" >&2; return 1 ;;
      esac
    done
  done
}

# Every copy of FOLDER's pictures from the Windows tool equals the Linux tool's.
check_identity() {
  local build=$1 folder=$2 name=$3
  local out=$build/identity/$name
  rm -rf "$out"
  mkdir -p "$out/linux" "$out/windows"
  # Broken pictures of a corpus fail in both; the copies written are compared.
  build-release/velkaro resize -q -r -j 1 "$folder" -o "$out/linux" >/dev/null 2>&1 || true
  wine "$build/velkaro.exe" resize -q -r -j 1 "$folder" -o "$out/windows" >/dev/null 2>&1 || true
  local count
  count=$(find "$out/linux" -name '*.jpg' | wc -l)
  if [ "$count" -eq 0 ] || ! diff -r "$out/linux" "$out/windows" >/dev/null; then
    echo "$name: the Windows copies differ from the Linux ones" >&2
    diff -rq "$out/linux" "$out/windows" >&2 || true
    return 1
  fi
  echo "$name: $count copies byte-identical"
}

# The tool reads its UTF-16 command line: names no ANSI code page spells convert too.
check_unicode_names() {
  local build=$1
  local folder=$build/unicode-names
  rm -rf "$folder"
  mkdir -p "$folder/в папке 写真"
  cp samples/coffee.png "$folder/в папке 写真/кофе 咖啡.png"
  wine "$build/velkaro.exe" resize -q "$folder/в папке 写真/кофе 咖啡.png" -o "$folder/выход 出力" \
    >/dev/null 2>&1
  if ! cmp -s "$folder/выход 出力/кофе 咖啡.jpg" "$build/identity/samples/linux/coffee.jpg"; then
    echo "velkaro.exe did not convert a file named in Cyrillic and Chinese letters" >&2
    return 1
  fi
  echo "unicode names: converted"
}

for arch in "${arches[@]}"; do
  echo "== windows $arch: libraries"
  prefix=$(scripts/windows_deps.sh "$arch")
  build=build-windows-$arch
  echo "== windows $arch: build"
  caller_only=OFF
  [ "$arch" = i686 ] && caller_only=ON
  VELKARO_WINDOWS_ARCH=$arch VELKARO_WINDOWS_PREFIX=$prefix \
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVELKARO_WINDOWS_CALLER_ONLY=$caller_only "${launcher[@]}" \
    >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
  check_binaries "$build" "$arch-w64-mingw32-objdump"
  echo "== windows $arch: tests under wine"
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
  check_identity "$build" samples samples
  check_unicode_names "$build"
  check_identity "$build" tests/data/pngsuite pngsuite
done

echo "== windows: release zips"
scripts/package.sh --windows "${arches[@]}"
