#!/usr/bin/env bash
# The driver as colcon installs it runs from another directory, finding libNQ_Service without
# LD_LIBRARY_PATH (ROS 2's own libraries are on it in a sourced ROS 2), with the installed example
# parameters (which name the installed device file), command-line values after
# the file winning.
# Usage: installed_driver_test.sh <install prefix of nq_driver> <sim_controller> <source dir>
set -euo pipefail
prefix=$1 sim_controller=$2 src=$3
work=$(mktemp -d /tmp/nq_installed_driver_XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for f in lib/nq_driver/nq_driver share/nq_driver/config/ctrl_io_devices.yaml share/nq_driver/config/nq_driver.yaml \
         share/nq_driver/launch/nq_driver.launch.py; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
grep -q "arm_configs: \"$prefix/share/nq_driver/config/ctrl_io_devices.yaml\"" \
  "$prefix/share/nq_driver/config/nq_driver.yaml" || fail "the installed parameters do not name the installed device file"

free_port() { /usr/bin/python3 "$src/python/tests/free_port.py" "$1"; }

# Runs a driver with a parameter file from $work until it is running with the values given
# after the file, then stops it with SIGINT.
run_driver() {
  local driver=$1 params=$2 name=$3
  local tcp udp log
  tcp=$(free_port tcp)
  udp=$(free_port udp)
  log=$work/$name.log
  (cd "$work" && exec "$sim_controller" --port "$tcp") >"$work/$name.sim.log" 2>&1 &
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
echo "install test passed"
