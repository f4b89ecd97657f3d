#!/usr/bin/env bash
# Prints the README's example NAME: the code block after the line <!-- example: NAME -->.
#   scripts/readme_example.sh NAME
set -euo pipefail
readme="$(dirname "$0")/../README.md"
example=$(awk -v marker="<!-- example: $1 -->" '
  $0 == marker { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }
' "$readme")
if [ -z "$example" ]; then
  echo "README.md has no example $1" >&2
  exit 1
fi
printf '%s\n' "$example"
