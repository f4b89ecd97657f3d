#!/usr/bin/env bash
# Installs a build into a scratch prefix and builds the README's C example against the
# installed tree twice, with pkg-config and with find_package(Velkaro), then runs both on a
# sample picture.
#   scripts/check_install.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# The example, as the README shows it, on a picture of the samples folder.
mkdir -p "$scratch/example" "$scratch/web"
sed -n '/^From C (link with/,/^```$/p' "$source_dir/README.md" | sed '1,3d;$d' |
  sed "s#photos/beach.png#$source_dir/samples/coffee.png#; s#\"web\"#\"$scratch/web\"#" \
    >"$scratch/example/example.c"
grep -q ResizeImage "$scratch/example/example.c"

libdir=$(dirname "$(find "$prefix" -name velkaro.pc)")
PKG_CONFIG_PATH="$libdir" cc "$scratch/example/example.c" -o "$scratch/with-pkg-config" \
  $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs velkaro) -Wl,-rpath,"$(dirname "$libdir")"
"$scratch/with-pkg-config"
test -s "$scratch/web/coffee.jpg"
rm "$scratch/web/coffee.jpg"

cat >"$scratch/example/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(VelkaroExample C)
find_package(Velkaro REQUIRED)
add_executable(example example.c)
target_link_libraries(example PRIVATE Velkaro::Velkaro)
CMAKE
cmake -S "$scratch/example" -B "$scratch/example-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/example-build" >/dev/null
"$scratch/example-build/example"
test -s "$scratch/web/coffee.jpg"
echo "installed tree builds and runs the example with pkg-config and with CMake"
