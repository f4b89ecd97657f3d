#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. Every top-level folder
# holding C or C++ files is checked; the table below is the one place that says which folder
# may include which, and a folder missing from it may include nothing of ours.
#   scripts/check_layers.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# "*": any folder of ours (the tests reach into every layer and their own support).
declare -A allowed=(
  [base]="base"
  [image]="base image"
  [processing]="base image processing"
  [formats]="base image processing formats"
  [document]="base image processing formats document"
  [library]="base image processing formats document library include"
  [include]="include"
  [tools]="base image processing formats document library include tools"
  [tester]="include tester"
  [python]="library python"
  [fuzz]="base image processing formats document library include fuzz"
  # The hostile-input benchmark shares the tests' builders of hostile files.
  [bench]="base image processing formats document library include bench tests"
  [tests]="*"
)

# Build folders hold generated sources; files at the top hold none.
mapfile -d '' files < <(find . \( -path './.*' -o -path './build*' \) -prune -o -path './*/*' \
  -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | sort -z)

violations=0
for file in "${files[@]}"; do
  file=${file#./}
  layer=${file%%/*}
  may=${allowed[$layer]-}
  [ "$may" = "*" ] && continue
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%\"*}
    folder=${target%%/*}
    # Includes without a folder are files beside the includer.
    [ "$folder" = "$target" ] && continue
    case " $may " in
      *" $folder "*) ;;
      *)
        echo "$file includes $target: $layer may include only ${may:-nothing of ours}"
        violations=$((violations + 1))
        ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done

if [ "$violations" -gt 0 ]; then
  echo "$violations include(s) point the wrong way"
  exit 1
fi
echo "layers: ${#files[@]} files checked, every include points down"
