#!/bin/sh
# repeat.sh RUNS PARALLEL PROGRAM [ARGS...]: runs PROGRAM RUNS times, PARALLEL at a time, and
# passes when every run ended with status 0; each other ending is named.
set -u
runs=$1 parallel=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
  batch=0
  while [ "$batch" -lt "$parallel" ] && [ "$i" -lt "$runs" ]; do
    i=$((i + 1)) batch=$((batch + 1))
    ( "$@" >"$work/$i.out" 2>&1; echo $? >"$work/$i.status" ) &
  done
  wait
done
failed=0
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  status=$(cat "$work/$i.status")
  [ "$status" -eq 0 ] && continue
  failed=$((failed + 1))
  if [ "$status" -gt 128 ]; then
    echo "run $i: signal $((status - 128))"
  else
    echo "run $i: status $status"
  fi
  tail -n 20 "$work/$i.out"
done
echo "$((runs - failed)) of $runs runs ended with status 0"
[ "$failed" -eq 0 ]
