#!/usr/bin/env bash
# Installs a build into a scratch prefix and runs the README's C example against the
# installed tree twice, built with pkg-config and with find_package(Velkaro), and its Python
# thread-pool example on the installed Python package; each as written, from a folder that
# holds the samples as the repository does.
#   scripts/check_install.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

mkdir -p "$scratch/example" "$scratch/run"
ln -s "$source_dir/samples" "$scratch/run/samples"
"$source_dir/scripts/readme_example.sh" example.c >"$scratch/example/example.c"
run_c_example() {
  rm -rf "$scratch/run/web"
  (cd "$scratch/run" && "$1") | grep -qx "result 0"
  test -s "$scratch/run/web/coffee.jpg"
}

libdir=$(dirname "$(find "$prefix" -name velkaro.pc)")
PKG_CONFIG_PATH="$libdir" cc "$scratch/example/example.c" -o "$scratch/with-pkg-config" \
  $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs velkaro) -Wl,-rpath,"$(dirname "$libdir")"
run_c_example "$scratch/with-pkg-config"

cat >"$scratch/example/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(VelkaroExample C)
find_package(Velkaro REQUIRED)
add_executable(example example.c)
target_link_libraries(example PRIVATE Velkaro::Velkaro)
CMAKE
cmake -S "$scratch/example" -B "$scratch/example-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/example-build" >/dev/null
run_c_example "$scratch/example-build/example"
test -s "$prefix/share/man/man1/velkaro-resize.1.gz"
echo "installed tree builds and runs the C example with pkg-config and with CMake"

# The Python package comes from the prefix only when the build made it.
python_dir=$(find "$prefix" -type d -name dist-packages)
if [ -z "$python_dir" ]; then
  echo "no Python package in this build"
  exit 0
fi
"$source_dir/scripts/readme_example.sh" convert.py >"$scratch/run/convert.py"
rm -rf "$scratch/run/web"
(cd "$scratch/run" && PYTHONPATH="$python_dir" /usr/bin/python3 convert.py samples web) \
  >"$scratch/python.out"
test "$(ls "$scratch/run/web"/*.jpg | wc -l)" -eq 4
grep -q "coffee.png -> web/coffee.jpg" "$scratch/python.out"
# A second run finds every copy there and leaves it.
(cd "$scratch/run" && PYTHONPATH="$python_dir" /usr/bin/python3 convert.py samples web) |
  grep -c "exists already" | grep -qx 4
echo "installed Python package runs the Python example"
