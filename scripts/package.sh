#!/usr/bin/env bash
# Builds the Debian packages (libvelkaro1, libvelkaro-dev, velkaro, velkaro-tester,
# python3-velkaro) into build-package/ from an optimised build installed under /usr, checks
# them with lintian, and builds the Python wheel into dist/.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELKARO_TESTS=OFF -DVELKARO_BENCH=OFF >/dev/null
cmake --build build-package --parallel "$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error build-package/*.deb
scripts/build_wheel.sh build-package dist
