#!/usr/bin/env bash
# The run command on the built programs. With the example ports taken it hands free ones
# to both programs and reaches the pushed state, and a Ctrl-C to its process group stops
# the driver before the controller; a driver that fails at start, or a controller that
# dies, ends the run at once with a failure. On build trees of stand-ins: the driver starts
# only once a slow controller listens, and a driver that ignores Ctrl-C is killed after the
# stop wait, or at once at a second Ctrl-C.
# Usage: run_test.sh <source dir> <build dir>
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d "$build/run_test_XXXXXX")
holder=""
run_pid=""
cleanup() {
  # A run still going (a failed check) is stopped in order, or at last killed.
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
    kill -TERM "$run_pid"
    for _ in $(seq 1 200); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL -- "-$run_pid" 2>/dev/null || true
  fi
  [ -z "$holder" ] || { kill -KILL "$holder" && wait "$holder"; } 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
log=""
fail() {
  echo "FAIL: $*" >&2
  [ -z "$log" ] || cat "$log" >&2
  exit 1
}
export NQ_RUN_PREBUILT=1 NQ_RUN_BUILD_DIR=$build

# Takes the example parameters' ports where it can (another program may hold them already).
/usr/bin/python3 -c '
import socket, time
held = ["ready"]
t = socket.socket()
try:
    t.bind(("127.0.0.1", 8080)); t.listen(); held.append("tcp")
except OSError:
    pass
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    u.bind(("", 8089)); held.append("udp")
except OSError:
    pass
print(" ".join(held), flush=True)
time.sleep(600)' >"$work/holder" &
holder=$!
for _ in $(seq 1 100); do grep -q ready "$work/holder" && break; sleep 0.05; done
held=$(cat "$work/holder")

# Starts the run command in a process group of its own with SIGINT not ignored, as a
# terminal starts it.
start_run() {
  log=$work/$1.log
  shift
  setsid env --default-signal=INT "$src/scripts/run" "$@" >"$log" 2>&1 &
  run_pid=$!
}
# Waits until the run's output holds the text, or the run ended.
wait_for() {
  for _ in $(seq 1 1200); do
    grep -qF "$1" "$log" && return 0
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -qF "$1" "$log" || fail "no \"$1\""
}
# The run's exit status into $status, once it has ended (within a minute).
run_status() {
  for _ in $(seq 1 1200); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$run_pid" 2>/dev/null && fail "the run did not end"
  status=0
  wait "$run_pid" || status=$?
}
line_of() { { grep -nF "$1" "$log" || true; } | head -1 | cut -d: -f1; }

# Ports taken: the run picks others and reaches the pushed state; Ctrl-C stops it in order.
start_run taken
wait_for "Publishing the pushed state"
case $held in *tcp*) grep -q "port 8080 is taken: the controller listens on port [0-9]" "$log" ||
  fail "no note of the taken controller port" ;; esac
case $held in *udp*) grep -q "UDP_Configuration is cycle:5ms,port:8089," "$log" &&
  fail "the push went to the taken port 8089" ;; esac
kill -INT -- "-$run_pid"
run_status
[ "$status" -eq 0 ] || fail "Ctrl-C ended the run with $status"
driver_stopped=$(line_of "[nq_driver]: Stopped")
sim_stopped=$(line_of "sim_controller: stopped")
[ -n "$driver_stopped" ] && [ -n "$sim_stopped" ] || fail "a program did not stop in order"
[ "$driver_stopped" -lt "$sim_stopped" ] || fail "the controller stopped before the driver"

# A driver that cannot start ends the run with a failure, naming it.
start_run bad_driver -p arm_configs:=/nonexistent.yaml
run_status
[ "$status" -ne 0 ] || fail "a failed driver ended the run with 0"
grep -qF "run: nq_driver ended on its own (exit status 1)" "$log" || fail "no line naming the driver"
grep -qF "sim_controller: stopped" "$log" || fail "the controller was not stopped"
grep -qF "[nq_driver]: Stopped" "$log" && fail "a driver that never started said it stopped"

# A controller that dies ends the run with a failure, naming it; the driver is stopped.
start_run dead_controller
wait_for "Publishing the pushed state"
sim=""
for d in /proc/[0-9]*; do
  [ "$(cut -d' ' -f4 "$d/stat" 2>/dev/null)" = "$run_pid" ] && [ "$(cat "$d/comm" 2>/dev/null)" = sim_controller ] &&
    sim=${d#/proc/}
done
[ -n "$sim" ] || fail "no controller process"
kill -KILL "$sim"
run_status
[ "$status" -ne 0 ] || fail "a dead controller ended the run with 0"
grep -qF "run: the simulated controller ended on its own (killed by SIGKILL)" "$log" || fail "no line naming the controller"
grep -qF "[nq_driver]: Stopped" "$log" || fail "the driver was not stopped"

# A build tree whose controller and driver are the build's, or the script given for either.
stand_ins() { # <name> <controller script or ""> <driver script or "">
  local tree=$work/$1 at program script
  mkdir -p "$tree/testing" "$tree/nq_driver"
  ln -s "$build/config" "$tree/config"
  for at in "testing/sim_controller:$2" "nq_driver/nq_driver:$3"; do
    program=${at%%:*} script=${at#*:}
    if [ -z "$script" ]; then
      ln -s "$build/$program" "$tree/$program"
    else
      printf '#!/usr/bin/env bash\n%s\n' "$script" >"$tree/$program"
      chmod +x "$tree/$program"
    fi
  done
  export NQ_RUN_BUILD_DIR=$tree
}

# A controller slow to listen: the driver starts after it listens, and never waits for it.
stand_ins slow_controller "sleep 2; exec '$build/testing/sim_controller' \"\$@\"" ""
start_run slow_controller
wait_for "Publishing the pushed state"
grep -qF "Waiting for connect" "$log" && fail "the driver started before the controller listened"
[ "$(line_of "sim_controller: listening")" -lt "$(line_of "[nq_driver]")" ] || fail "the driver spoke first"
kill -INT -- "-$run_pid"
run_status
[ "$status" -eq 0 ] || fail "Ctrl-C ended the run with $status"

# A controller that ends before it listens ends the run; no driver is started.
stand_ins dead_at_start "exit 3" ""
start_run dead_at_start
run_status
[ "$status" -ne 0 ] || fail "a controller that never listened ended the run with 0"
grep -qF "run: the simulated controller ended before it listened (exit status 3)" "$log" || fail "no line naming it"
grep -qF "[nq_driver]" "$log" && fail "the driver was started"

# A driver that ignores Ctrl-C: killed once the stop wait is over, then the controller stops.
stand_ins deaf_driver "" "trap '' INT; echo 'deaf driver running'; exec sleep 600"
NQ_RUN_STOP_WAIT=1 start_run deaf_driver
wait_for "deaf driver running"
kill -INT -- "-$run_pid"
run_status
[ "$status" -ne 0 ] || fail "a killed driver ended the run with 0"
grep -qF "run: nq_driver did not stop within 1 s: killing it" "$log" || fail "no line on killing the driver"
grep -qF "sim_controller: stopped" "$log" || fail "the controller was not stopped"

# The same driver with a long stop wait: a second Ctrl-C kills it at once.
NQ_RUN_STOP_WAIT=600 start_run deaf_driver
wait_for "deaf driver running"
kill -INT -- "-$run_pid"
wait_for "run: stopping nq_driver"
kill -INT -- "-$run_pid"
run_status
grep -qF "run: stop requested again: killing nq_driver" "$log" || fail "no line on killing the driver"
echo "run test passed"
