#!/usr/bin/env bash
# GUIDE.md stays true to the headers: its status table lists exactly the statuses
# of nq_status.h, number and name, and its header table names every installed header.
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
exit "$status"
