#!/usr/bin/env bash
# Each installed header compiles alone, as the only include of a translation unit,
# without a warning: as C++17, and also as C11 unless its row of GUIDE.md's header table
# marks it "C++ only". The table is the list: a header it leaves out fails here rather
# than going unchecked. The guide's sentence on the languages names the same C++-only
# headers as the table.
# Usage: headers_compile_alone_test.sh <build dir> <source dir> <C compiler> <C++ compiler>
set -euo pipefail
build=$1 src=$2 cc=$3 cxx=$4
tmp=$(mktemp -d /tmp/nq_headers_XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# The headers as a program sees them: the build's install rule, nothing else.
cmake --install "$build" --component nq_service_headers --prefix "$tmp/prefix" >/dev/null
include=$tmp/prefix/include/nq_service

# "<header> <language list>" for each header in the table's first column.
awk -F'|' '
  /^## / { in_table = ($0 == "## Installed headers") ; next }
  !in_table || !/^\|/ { next }
  {
    langs = $0 ~ /C\+\+ only/ ? "c++17" : "c11,c++17"
    cell = $2
    while (match(cell, /`[A-Za-z0-9_.]+\.h`/)) {
      print substr(cell, RSTART + 1, RLENGTH - 2), langs
      cell = substr(cell, RSTART + RLENGTH)
    }
  }' "$src/GUIDE.md" > "$tmp/table"
grep -q 'c11' "$tmp/table" || { echo "no C header found in the header table of GUIDE.md" >&2; exit 1; }
table_cpp=$(awk '$2 == "c++17" { print $1 }' "$tmp/table" | sort | tr '\n' ' ')
said_cpp=$(tr '\n' ' ' <"$src/GUIDE.md" | tr -s ' ' | sed -nE 's/.*marks C\+\+ only \(([^)]*)\).*/\1/p' |
  grep -oE '[A-Za-z0-9_.]+\.h' | sort | tr '\n' ' ')
if [ "$table_cpp" != "$said_cpp" ]; then
  echo "GUIDE.md names the C++-only headers as '$said_cpp', its header table marks '$table_cpp'" >&2
  exit 1
fi

status=0 checked=0
for path in "$include"/*.h; do
  name=$(basename "$path")
  langs=$(awk -v h="$name" '$1 == h { print $2 }' "$tmp/table")
  [ -n "$langs" ] || { echo "$name: not in the header table of GUIDE.md" >&2; status=1; continue; }
  checked=$((checked + 1))
  for lang in ${langs//,/ }; do
    if [ "$lang" = c11 ]; then
      tu=$tmp/unit.c
      compile=("$cc" -std=c11 -pedantic -Wall -Wextra -Wstrict-prototypes -Werror)
    else
      tu=$tmp/unit.cpp
      compile=("$cxx" -std=c++17 -pedantic -Wall -Wextra -Werror)
    fi
    # The typedef keeps a header of macros only from leaving an empty translation unit.
    printf '#include "%s"\ntypedef int nq_unit_not_empty;\n' "$name" > "$tu"
    if ! "${compile[@]}" -I"$include" -c "$tu" -o /dev/null 2> "$tmp/log"; then
      first=$(grep -m1 -E 'error|warning' "$tmp/log" || head -n1 "$tmp/log")
      first=${first//"$include/"/}
      echo "$name ($lang): ${first//"$tmp/"/}" >&2
      status=1
    fi
  done
done
[ "$status" = 0 ] && echo "$checked headers compile alone"
exit "$status"
