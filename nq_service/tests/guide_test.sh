#!/usr/bin/env bash
# GUIDE.md stays true to the headers: its status table lists exactly the statuses
# of nq_status.h, number and name, and its header table names every installed header.
# The statements guide_statements_test.cpp runs stand in the guide as its rows quote
# them, and the guide builds the examples where examples/CMakeLists.txt says. Each C
# code piece of the guide (an indented block holding a ";") compiles against the headers
# as the body of a function, as C++17 through NQ_Service.h and, unless it is C++ (holds
# "::"), as C11 through the C headers; the names the guide leaves to the reader (joints,
# ms) are the function's parameters.
# Usage: guide_test.sh <source dir> <C compiler> <C++ compiler>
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

cc=$2 cxx=$3
tmp=$(mktemp -d /tmp/nq_guide_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# The pieces, one file each: indented lines after a blank line, up to the next line that
# is not indented.
awk -v dir="$tmp" '
  /^    / && (in_block || blank) { if (!in_block) { n++; in_block = 1 } print substr($0, 5) > (dir "/piece" n); next }
  { in_block = 0; blank = ($0 == "") }' "$guide"
grep -E '^#include "nq_' "$include/NQ_Service.h" > "$tmp/c_headers"
pieces=0
for piece in "$tmp"/piece*; do
  grep -q ';' "$piece" || continue
  pieces=$((pieces + 1))
  langs="c++17"
  grep -q '::' "$piece" || langs="c++17 c11"
  for lang in $langs; do
    if [ "$lang" = c11 ]; then
      unit=$tmp/unit.c
      compile=("$cc" -std=c11)
      cat "$tmp/c_headers" > "$unit"
    else
      unit=$tmp/unit.cpp
      compile=("$cxx" -std=c++17)
      echo '#include "NQ_Service.h"' > "$unit"
    fi
    { echo 'void guide_piece(const float* joints, int ms);'
      echo 'void guide_piece(const float* joints, int ms) {'
      echo '    (void)joints; (void)ms;'
      cat "$piece"
      echo '}'; } >> "$unit"
    if ! "${compile[@]}" -pedantic -Wall -Wextra -Werror -I"$include" -c "$unit" -o /dev/null 2> "$tmp/log"; then
      echo "a code piece of GUIDE.md does not compile as $lang:" >&2
      sed 's/^/    /' "$piece" >&2
      grep -m3 -E 'error|warning' "$tmp/log" >&2 || head -n3 "$tmp/log" >&2
      status=1
    fi
  done
done
[ "$pieces" -gt 0 ] || { echo "no code pieces found in GUIDE.md" >&2; status=1; }
exit "$status"
