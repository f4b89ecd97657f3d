#!/usr/bin/env bash
# Long run of ResizeImage: THREADS threads (8) × CALLS calls (2000) each over valid, broken
# and hostile files of every format, under AddressSanitizer and under ThreadSanitizer. Fails
# when a sanitizer reports or when resident memory after all calls is more than 10 % above
# the memory after 200 calls per thread.
#   scripts/soak.sh [asan|tsan|release ...]   (default: asan tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

threads=${THREADS:-8}
calls=${CALLS:-2000}
flavours=("$@")
[ ${#flavours[@]} -gt 0 ] || flavours=(asan tsan)

status=0
for flavour in "${flavours[@]}"; do
  scripts/build.sh "$flavour" velkaro_soak >/dev/null
  work=$(mktemp -d)
  echo "== $flavour"
  start=$(date +%s)
  if ! ASAN_OPTIONS=detect_leaks=1 TSAN_OPTIONS=halt_on_error=1 \
      "build-$flavour/tests/velkaro_soak" "$threads" "$calls" "$work"; then
    status=1
  fi
  echo "   $(( $(date +%s) - start )) s"
  rm -rf "$work"
done
exit $status
