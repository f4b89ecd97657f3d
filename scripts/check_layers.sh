#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. The table below is
# the one place that says which folder may include which; a folder missing from it may
# include nothing of ours.
#   scripts/check_layers.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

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
)

violations=0
checked=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    while IFS= read -r line; do
      target=${line#*\"}
      target=${target%%\"*}
      folder=${target%%/*}
      # Includes without a folder are files beside the includer.
      [ "$folder" = "$target" ] && continue
      case " ${allowed[$layer]} " in
        *" $folder "*) ;;
        *)
          echo "$file includes $target: $layer may include only ${allowed[$layer]}"
          violations=$((violations + 1))
          ;;
      esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done < <(find "$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if [ "$violations" -gt 0 ]; then
  echo "$violations include(s) point the wrong way"
  exit 1
fi
echo "layers: $checked files checked, every include points down"
