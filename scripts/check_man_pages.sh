#!/usr/bin/env bash
# Checks the man pages of a build against the tool's --help: a page per command, a NAME line
# without stray quotes, and every option of the help in its page.
#   scripts/check_man_pages.sh BUILD_DIR
set -euo pipefail
build=$1
status=0
for command in "" resize info decode; do
  page="$build/man/velkaro${command:+-$command}.1.gz"
  if [ ! -s "$page" ]; then echo "no man page $page"; status=1; continue; fi
  # The page as plain words: roff's escaped dashes and font changes undone.
  text=$(zcat "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g')
  name=$(sed -n '/^\.SH NAME/{n;p;}' <<<"$text")
  if [[ "$name" != "velkaro${command:+-$command} - "* || "$name" == *'"'* ]]; then
    echo "$page: NAME line is '$name'"
    status=1
  fi
  help=$("$build/velkaro" $command --help)
  options=$(grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' <<<"$help" | grep -oE -- '--[a-z-]+' || true)
  for option in $options; do
    grep -qF -- "$option" <<<"$text" || { echo "$page lacks $option"; status=1; }
  done
  echo "velkaro${command:+-$command}(1): $(wc -w <<<"$options") options"
done
exit $status
