#!/usr/bin/env bash
# Configures and builds one flavour of Velkaro, all of it or the targets named.
#   scripts/build.sh [release|asan|tsan] [TARGET...]   (default release; folder build-<flavour>)
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
shift || true
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DVELKARO_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1) ;;
  tsan) flags=(-DCMAKE_BUILD_TYPE=Debug -DVELKARO_TSAN=ON -DVELKARO_TESTER=OFF -DCMAKE_CXX_FLAGS=-O1) ;;
  *) echo "usage: scripts/build.sh [release|asan|tsan]" >&2; exit 2 ;;
esac

# Rebuilds of a flavour (and of other checkouts on this machine) reuse earlier compiles.
if command -v ccache >/dev/null; then flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "build-$flavour" -G Ninja "${flags[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "build-$flavour" --parallel "$(nproc)" "${targets[@]}"
