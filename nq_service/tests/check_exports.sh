#!/usr/bin/env bash
# Compares the dynamic symbols libNQ_Service defines with the interface lists.
# Usage: check_exports.sh LIB DIR   (DIR holds *.txt, one C name per line, '#' comments)
set -euo pipefail
lib=$1 dir=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

cat "$dir"/*.txt 2>/dev/null | sed 's/#.*//' | tr -d ' \t' | grep -v '^$' | sort -u > "$tmp/expected"
# Leave out linker markers, sanitizer bookkeeping and the facade class (C++ names, checked by its own test).
nm -D --defined-only "$lib" | awk '{print $NF}' |
  grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$|^__odr_asan|^__asan|^__ubsan|^_ZN10NQ_Service|^_ZNK10NQ_Service|^_ZTI10NQ_Service|^_ZTS10NQ_Service' |
  sort -u > "$tmp/defined"

missing=$(comm -23 "$tmp/expected" "$tmp/defined")
extra=$(comm -13 "$tmp/expected" "$tmp/defined")
status=0
if [ -n "$missing" ]; then echo "not exported:"; echo "$missing" | sed 's/^/  /'; status=1; fi
if [ -n "$extra" ]; then echo "exported but not in the interface:"; echo "$extra" | sed 's/^/  /'; status=1; fi
[ $status = 0 ] && echo "$(wc -l < "$tmp/expected") names exported as listed"
exit $status
