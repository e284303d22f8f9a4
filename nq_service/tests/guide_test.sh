#!/usr/bin/env bash
# GUIDE.md stays true to the headers: its status table lists exactly the statuses
# of nq_status.h, number and name, and its header table names every installed header.
# The statements guide_statements_test.cpp runs stand in the guide as its rows quote
# them, and the guide builds the examples where examples/CMakeLists.txt says.
# Usage: guide_test.sh <source dir>
set -euo pipefail
guide=$1/GUIDE.md
include=$1/nq_service/include
status=0
header_pairs=$(sed -nE 's/^ *(NQ_[A-Z_]+) = (-?[0-9]+),.*/\2 \1/p' "$include/nq_status.h" | sort)
guide_pairs=$(sed -nE 's/^\| (-?[0-9]+) \| `(NQ_[A-Z_]+)` \|.*/\1 \2/p' "$guide" | sort)
[ -n "$header_pairs" ] || { echo "no statuses found in nq_status.h" >&2; exit 1; }
if [ "$header_pairs" != "$guide_pairs" ]; then
  echo "the status table of GUIDE.md differs from nq_status.h (< header, > guide):" >&2
  diff <(echo "$header_pairs") <(echo "$guide_pairs") >&2 || true
  status=1
fi
for h in "$include"/*.h "$include"/*.def; do
  name=$(basename "$h")
  grep -qE "^\|.*\`$name\`.*\|" "$guide" || { echo "GUIDE.md does not say whether $name is API" >&2; status=1; }
done
# Line breaks and indents of the guide are not part of a statement's words.
flat=$(tr '\n' ' ' <"$guide" | tr -s ' ')
statements=$(sed -nE 's/.*SAYS\("([^"]*)"\).*/\1/p' "$1/nq_service/tests/guide_statements_test.cpp")
[ -n "$statements" ] || { echo "no statements found in guide_statements_test.cpp" >&2; exit 1; }
while IFS= read -r words; do
  grep -qF -- "$words" <<<"$flat" || { echo "GUIDE.md no longer says: $words" >&2; status=1; }
done <<<"$statements"
guide_dir=$(sed -nE 's/^ *cmake -S examples -B ([^ ]+).*/\1/p' "$guide")
examples_dir=$(sed -nE 's/^# *cmake -S examples -B ([^ ]+).*/\1/p' "$1/examples/CMakeLists.txt")
if [ -z "$guide_dir" ] || [ "$guide_dir" != "$examples_dir" ]; then
  echo "GUIDE.md builds the examples in '$guide_dir', examples/CMakeLists.txt in '$examples_dir'" >&2
  status=1
fi
exit "$status"
