#!/usr/bin/env bash
# The installed headers name (in an include or a comment) only headers that are
# installed beside them: a program can follow every pointer it is given.
# Usage: installed_headers_test.sh <include dir>
set -euo pipefail
cd "$1"
status=0
while IFS=: read -r file line name; do
  case $name in '<'*) continue ;; esac
  name=${name#\"}
  [ -e "$name" ] || { echo "$file:$line names $name, which is not installed" >&2; status=1; }
done < <(grep -noE '[<"]?[A-Za-z0-9_./]+\.(h|def)\b' -- *.h *.def)
exit "$status"
