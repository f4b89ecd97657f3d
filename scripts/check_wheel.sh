#!/usr/bin/env bash
# Builds the wheel from a build folder, installs it into a fresh virtual environment (with
# Debian's packages visible, for Dask) and runs the README's Dask script from there over
# 1,000 small pictures in ten folders on two local worker processes, then once more to
# resume: every copy is then there and skipped.
#   scripts/check_wheel.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset PYTHONPATH

"$source_dir/scripts/build_wheel.sh" "$build" "$scratch/dist" >/dev/null
/usr/bin/python3 -m venv --system-site-packages "$scratch/venv"
"$scratch/venv/bin/python" -m pip install --quiet --no-index "$scratch"/dist/velkaro-*.whl
python="$scratch/venv/bin/python"
where=$(cd "$scratch" && "$python" -c 'import velkaro; print(velkaro.__file__)')
[[ "$where" == "$scratch/venv/"* ]] || { echo "velkaro imported from $where"; exit 1; }

# 1,000 pictures of 24 x 16 pixels: small enough that scheduling, not converting, dominates.
"$python" - "$scratch/photos" <<'PY'
import pathlib, sys
from PIL import Image
root = pathlib.Path(sys.argv[1])
for folder in range(10):
    (root / f"folder{folder}").mkdir(parents=True)
    for n in range(100):
        Image.new("RGB", (24, 16), (folder * 25, n * 2, 128)).save(root / f"folder{folder}/pic{n:03}.png")
PY
"$source_dir/scripts/readme_example.sh" convert_on_dask.py >"$scratch/convert_on_dask.py"

start=$(date +%s%N)
(cd "$scratch" && "$python" convert_on_dask.py photos web) >"$scratch/first.out" 2>"$scratch/first.err" ||
  { cat "$scratch/first.out" "$scratch/first.err"; exit 1; }
milliseconds=$((($(date +%s%N) - start) / 1000000))
# The last line follows Dask's progress bar, which ends in terminal codes rather than a newline.
tail -n 1 "$scratch/first.out" | grep -q "1000 written, 0 skipped, 0 failed$" ||
  { cat "$scratch/first.out"; exit 1; }
test "$(find "$scratch/web" -name '*.jpg' | wc -l)" -eq 1000
test -s "$scratch/web/folder7/pic042.jpg"

(cd "$scratch" && "$python" convert_on_dask.py photos web) >"$scratch/second.out" 2>/dev/null
tail -n 1 "$scratch/second.out" | grep -q "0 written, 1000 skipped, 0 failed$" ||
  { cat "$scratch/second.out"; exit 1; }
echo "wheel $(basename "$scratch"/dist/velkaro-*.whl): 1000 pictures on two Dask workers" \
  "in $milliseconds ms (cluster start included), resumed with all skipped"
