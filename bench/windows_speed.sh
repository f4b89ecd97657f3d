#!/usr/bin/env bash
# Times whole runs of the Linux tool against the Windows tool under wine on one photo
# (box 1000 × 1000, sharpening 4, 100 KB, one job), taking turns, and prints the medians and
# their ratio; then the same for a batch of COPIES copies of the photo in one process, where
# wine's start-up is paid once.
#   bench/windows_speed.sh PHOTO [ARCH [RUNS [COPIES]]]   (defaults x86_64, 9, 12)
# Needs build-release/velkaro (scripts/build.sh release velkaro) and
# build-windows-ARCH/velkaro.exe (scripts/windows.sh ARCH).
set -euo pipefail
cd "$(dirname "$0")/.."

photo=${1:?usage: bench/windows_speed.sh PHOTO [ARCH [RUNS [COPIES]]]}
arch=${2:-x86_64}
runs=${3:-9}
copies=${4:-12}
cache=${VELKARO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velkaro-windows}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=${WINEPREFIX:-$cache/wine}

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/one" "$work/batch"
cp "$photo" "$work/one/"
for i in $(seq "$copies"); do cp "$photo" "$work/batch/copy-$i.jpg"; done
# A running wine server is what a Windows machine has anyway: its start is not the tool's.
wineserver -p 2>/dev/null || true
options=(resize -q -j 1 --box 1000x1000 --sharpen 4 --kb 100)
linux=(build-release/velkaro "${options[@]}")
windows=(wine "build-windows-$arch/velkaro.exe" "${options[@]}")

seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

compare() {
  local label=$1 folder=$2
  local linux_times=() windows_times=()
  "${windows[@]}" "$folder" -o "$work/out-w" >/dev/null 2>&1 # warm the caches once
  for _ in $(seq "$runs"); do
    linux_times+=("$(seconds "${linux[@]}" "$folder" -o "$work/out-l")")
    windows_times+=("$(seconds "${windows[@]}" "$folder" -o "$work/out-w")")
  done
  local l w
  l=$(printf '%s\n' "${linux_times[@]}" | median)
  w=$(printf '%s\n' "${windows_times[@]}" | median)
  awk -v label="$label" -v l="$l" -v w="$w" -v arch="$arch" \
    'BEGIN { printf "%-28s linux %.3f s   windows %s %.3f s   ratio %.2f\n", label, l, arch, w, w / l }'
}

echo "medians of $runs whole runs, taking turns: $(basename "$photo")"
compare "one photo, one process" "$work/one"
compare "$copies photos, one process" "$work/batch"
