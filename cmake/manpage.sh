#!/usr/bin/env bash
# Writes the gzipped man page of one command of the tool from its --help.
#   cmake/manpage.sh TOOL COMMAND PAGE VERSION SUMMARY SEE_ALSO OUT.gz   (COMMAND "" for the tool)
set -euo pipefail
tool=$1 command=$2 page=$3 version=$4 summary=$5 see_also=$6 out=$7
title=$(tr '[:lower:]' '[:upper:]' <<<"$page")
# help2man names the page after the program it runs; a command's page is named after the command.
help2man --no-info --version-string="$version" --name="$summary" \
  --include="$see_also" "$tool${command:+ $command}" |
  sed -e "s/^\\.TH VELKARO /.TH $title /" -e "/^\\.SH NAME/{n;s/^velkaro $command /$page /;}" |
  gzip -9n >"$out"
