#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it from another directory, without
# LD_LIBRARY_PATH: a CMake project finds libNQ_Service with find_package, and the installed
# simulated controller and driver run with the installed example parameters (as does the
# build's driver with the build's copy), command-line values after the file winning.
# Usage: install_test.sh <build dir> <source dir> <compiler flags for the consumer>
set -euo pipefail
build=$1
src=$2
flags=${3:-}
prefix=$(mktemp -d /tmp/nq_install_XXXXXX)
work=$(mktemp -d /tmp/nq_install_work_XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$prefix" "$work"
}
trap cleanup EXIT
unset LD_LIBRARY_PATH
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The library with its soname, headers and package; the ctrl_io stand-in; the programs.
lib=$prefix/lib
[ "$(readlink "$lib/libNQ_Service.so")" = libNQ_Service.so.4 ] || fail "libNQ_Service.so does not name the soname"
grep -q 'SONAME *libNQ_Service.so.4$' <<<"$(objdump -p "$lib/libNQ_Service.so.4")" || fail "soname is not libNQ_Service.so.4"
for f in include/nq_service/NQ_Service.h include/nq_service/nq_types.h lib/cmake/NQ_Service/NQ_ServiceConfig.cmake \
         lib/libctrl_io.so include/ctrl_io/virtual_gripper.h bin/sim_controller lib/nq_driver/nq_driver \
         share/nq_driver/config/ctrl_io_devices.yaml share/nq_driver/config/nq_driver.yaml; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
grep -q "arm_configs: \"$prefix/share/nq_driver/config/ctrl_io_devices.yaml\"" \
  "$prefix/share/nq_driver/config/nq_driver.yaml" || fail "the installed parameters do not name the installed device file"

# find_package(NQ_Service) from another project.
cmake -S "$src/cmake/tests/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null || fail "consumer configure"
cmake --build "$work/consumer" >/dev/null || fail "consumer build"
"$work/consumer/consumer" || fail "consumer run"

free_port() { /usr/bin/python3 "$src/python/tests/free_port.py" "$1"; }

# Runs a driver with a parameter file from $work until it is running with the values given
# after the file, then stops it with SIGINT.
run_driver() {
  local driver=$1 params=$2 name=$3
  local tcp udp log
  tcp=$(free_port tcp)
  udp=$(free_port udp)
  log=$work/$name.log
  (cd "$work" && exec "$prefix/bin/sim_controller" --port "$tcp") >"$work/$name.sim.log" 2>&1 &
  local sim=$!
  pids+=("$sim")
  (cd "$work" && RCUTILS_LOGGING_BUFFERED_STREAM=0 exec "$driver" --ros-args --params-file "$params" \
     -p tcp_port:="$tcp" -p udp_port:="$udp" -p udp_cycle:=20) >"$log" 2>&1 &
  local driver_pid=$!
  pids+=("$driver_pid")
  local want="UDP_Configuration is cycle:20ms,port:$udp"
  for _ in $(seq 1 600); do
    grep -q "$want" "$log" && break
    kill -0 "$driver_pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q "$want" "$log" || { cat "$log" >&2; fail "$name: the driver did not start with the command-line values"; }
  grep -q "NQ_28_driver is running" "$log" || fail "$name: no running line"
  kill -INT "$driver_pid"
  local status=0
  wait "$driver_pid" || status=$?
  [ "$status" -eq 0 ] || { cat "$log" >&2; fail "$name: the driver ended with $status"; }
  kill -TERM "$sim"
  wait "$sim" || true
  pids=()
}
run_driver "$prefix/lib/nq_driver/nq_driver" "$prefix/share/nq_driver/config/nq_driver.yaml" installed
run_driver "$build/nq_driver/nq_driver" "$build/config/nq_driver.yaml" build
echo "install test passed"
