#!/usr/bin/env bash
# Builds the wheel of the Python package (the modules and the compiled extension, which holds
# the library) from a build folder, with Debian's setuptools, wheel and pip and no index.
#   scripts/build_wheel.sh BUILD_DIR OUT_DIR      (writes OUT_DIR/velkaro-<version>-<tags>.whl)
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$build/python/setup.py" "$stage/"
mkdir "$stage/velkaro"
cp "$build"/python/velkaro/*.py "$build"/python/velkaro/_velkaro*.so "$stage/velkaro/"
/usr/bin/python3 -m pip wheel --quiet --no-deps --no-build-isolation --no-index \
  --wheel-dir "$out" "$stage"
ls "$out"/velkaro-*.whl
