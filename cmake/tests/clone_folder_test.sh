#!/usr/bin/env bash
# The folders a tree is cloned into decide nothing of its build: seen through a path that
# holds folders named "tests" and "fuzz", the tree configures, and the library is built
# from the same sources as in this build.
# Usage: clone_folder_test.sh <source dir> <build dir>
set -euo pipefail
src=$1 build=$2
work=$(mktemp -d /tmp/nq_clone_XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/tests/fuzz"
ln -s "$src" "$work/tests/fuzz/nq"
cmake -S "$work/tests/fuzz/nq" -B "$work/build" -G Ninja -DNQ_TESTS=OFF >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; fail "configure under $work/tests/fuzz"; }
# The library's objects, named by their sources' paths in the tree.
objects() { sed -nE 's|^build nq_service/CMakeFiles/nq_service_objects\.dir/([^ :]+)\.o: .*|\1|p' "$1/build.ninja" | sort; }
here=$(objects "$build")
there=$(objects "$work/build")
[ -n "$here" ] || fail "no library sources found in $build/build.ninja"
[ "$here" = "$there" ] || { diff <(echo "$here") <(echo "$there") >&2 || true; fail "other library sources under tests/fuzz"; }
echo "$(wc -l <<<"$here") library sources in both"
