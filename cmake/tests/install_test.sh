#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it from another directory, without
# LD_LIBRARY_PATH: a CMake project finds libNQ_Service with find_package. (The driver's
# installed tree is the colcon package nq_driver's test.)
# Usage: install_test.sh <build dir> <source dir> <compiler flags for the consumer>
set -euo pipefail
build=$1
src=$2
flags=${3:-}
prefix=$(mktemp -d /tmp/nq_install_XXXXXX)
work=$(mktemp -d /tmp/nq_install_work_XXXXXX)
trap 'rm -rf "$prefix" "$work"' EXIT
unset LD_LIBRARY_PATH
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The library with its soname, headers and package; the ctrl_io stand-in; the programs.
lib=$prefix/lib
[ "$(readlink "$lib/libNQ_Service.so")" = libNQ_Service.so.4 ] || fail "libNQ_Service.so does not name the soname"
grep -q 'SONAME *libNQ_Service.so.4$' <<<"$(objdump -p "$lib/libNQ_Service.so.4")" || fail "soname is not libNQ_Service.so.4"
for f in include/nq_service/NQ_Service.h include/nq_service/nq_types.h lib/cmake/NQ_Service/NQ_ServiceConfig.cmake \
         lib/libctrl_io.so include/ctrl_io/virtual_gripper.h bin/sim_controller; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done

# find_package(NQ_Service) from another project.
cmake -S "$src/cmake/tests/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null || fail "consumer configure"
cmake --build "$work/consumer" >/dev/null || fail "consumer build"
"$work/consumer/consumer" || fail "consumer run"

echo "install test passed"
