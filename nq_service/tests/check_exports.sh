#!/usr/bin/env bash
# Compares the dynamic symbols libNQ_Service defines with the interface lists.
# Usage: check_exports.sh LIB DIR   (DIR holds *.txt, one name per line, '#' comments: C names as they
# stand, the facade class's members as c++filt spells them)
set -euo pipefail
lib=$1 dir=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# Blanks are not compared: c++filt's spacing of a signature is not part of it.
cat "$dir"/*.txt 2>/dev/null | sed 's/#.*//' | tr -d ' \t' | grep -v '^$' | sort -u > "$tmp/expected"
facade='^(_ZNK?10NQ_Service|_ZT[IS]10NQ_Service)'
# Leave out linker markers and sanitizer bookkeeping; the facade class's members are read demangled.
nm -D --defined-only "$lib" | awk '{print $NF}' |
  grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$|^__odr_asan|^__asan|^__ubsan' > "$tmp/raw"
{
  grep -v -E "$facade" "$tmp/raw" || true
  grep -E "$facade" "$tmp/raw" | c++filt | tr -d ' \t' || true
} | sort -u > "$tmp/defined"

missing=$(comm -23 "$tmp/expected" "$tmp/defined")
extra=$(comm -13 "$tmp/expected" "$tmp/defined")
status=0
if [ -n "$missing" ]; then echo "not exported:"; echo "$missing" | sed 's/^/  /'; status=1; fi
if [ -n "$extra" ]; then echo "exported but not in the interface:"; echo "$extra" | sed 's/^/  /'; status=1; fi
[ $status = 0 ] && echo "$(wc -l < "$tmp/expected") names exported as listed"
exit $status
