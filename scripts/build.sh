#!/usr/bin/env bash
# Configures and builds one flavour of Velkaro.
#   scripts/build.sh [release|asan|tsan]   (default release; build folder build-<flavour>)
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DVELKARO_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1) ;;
  tsan) flags=(-DCMAKE_BUILD_TYPE=Debug -DVELKARO_TSAN=ON -DVELKARO_TESTER=OFF -DCMAKE_CXX_FLAGS=-O1) ;;
  *) echo "usage: scripts/build.sh [release|asan|tsan]" >&2; exit 2 ;;
esac

cmake -S . -B "build-$flavour" -G Ninja "${flags[@]}" >/dev/null
cmake --build "build-$flavour" --parallel "$(nproc)"
