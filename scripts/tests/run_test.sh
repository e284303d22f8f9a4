#!/usr/bin/env bash
# The run command on the built programs. With the example ports taken it hands free ones
# to both programs and reaches the pushed state, and a Ctrl-C to its process group stops
# the driver before the controller; a driver that fails at start, or a controller that
# dies, ends the run at once with a failure. Two runs started together build their tree in
# turn and each gets ports of its own. On build trees of stand-ins: the driver starts only
# once a slow controller listens, and a driver that ignores Ctrl-C is killed after the
# stop wait, or at once at a second Ctrl-C however soon it follows the first. --help and
# -h print the usage and start nothing, and what is not a ROS argument is refused in one line.
# However the run ends (a signal, SIGKILL, a pipe closed while it speaks), neither of its
# programs is left; its output never holds the shell's own job lines.
# Usage: run_test.sh <source dir> <build dir>
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d "$build/run_test_XXXXXX")
holder=""
run_pid=""
leftover=""
declare -A runs=()
cleanup() {
  # A run still going (a failed check) is stopped in order, or at last killed.
  local pid
  for pid in "${runs[@]}"; do
    kill -0 "$pid" 2>/dev/null || continue
    kill -TERM "$pid"
    for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
  [ -z "$holder" ] || { kill -KILL "$holder" && wait "$holder"; } 2>/dev/null || true
  # shellcheck disable=SC2086 # one id each
  [ -z "$leftover" ] || kill -KILL $leftover 2>/dev/null || true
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
  : >"$log" # emptied here: a run that reuses the name has not started writing yet
  setsid env --default-signal=INT "$src/scripts/run" "$@" >"$log" 2>&1 &
  run_pid=$!
  runs[$log]=$run_pid
}
# Makes the run started with the log <name> the one the checks below look at.
use() { log=$work/$1.log run_pid=${runs[$log]}; }
# Waits until the run's output holds the text, or the run ended.
wait_for() {
  for _ in $(seq 1 1200); do
    grep -qF "$1" "$log" && return 0
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -qF "$1" "$log" || fail "no \"$1\""
}
# The run's exit status into $status, once it has ended (within a minute). Its output holds
# its own lines and its programs' only, never the shell's note of a program a signal ended.
# (The test's shell notes a run killed here: that note goes nowhere.)
run_status() {
  for _ in $(seq 1 1200); do kill -0 "$run_pid" || break; sleep 0.05; done 2>/dev/null
  kill -0 "$run_pid" 2>/dev/null && fail "the run did not end"
  status=0
  { wait "$run_pid" || status=$?; } 2>/dev/null
  ! grep -E "line [0-9]+: +[0-9]+ " "$log" || fail "the shell's job line is in the run's output"
}
line_of() { { grep -nF "$1" "$log" || true; } | head -1 | cut -d: -f1; }
# The process id of the run's program with the given name.
# (Read by builtins alone: a process per /proc entry is slow on a busy machine.)
program_of_run() {
  local stat line fields pid
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    [[ $line == *" ($1) "* ]] || continue
    read -ra fields <<<"${line##*) }"
    pid=${stat#/proc/}
    [ "${fields[1]}" != "$run_pid" ] || echo "${pid%/stat}"
  done
}

# --help and -h print the usage and start nothing: no install, no build, no program.
mkdir -p "$work/bin"
printf '#!/usr/bin/env bash\necho "cmake ran" >>"%s"\n' "$work/cmake_ran" >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
for args in "--help" "-h" "-p udp_cycle:=20 --help"; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  PATH=$work/bin:$PATH NQ_RUN_PREBUILT=0 NQ_RUN_BUILD_DIR=$work/help_tree start_run help $args
  run_status
  [ "$status" -eq 0 ] || fail "scripts/run $args ended with $status"
  for words in "Usage: scripts/run" NQ_RUN_STOP_WAIT "scripts/run -p udp_cycle:=20"; do
    grep -qF -- "$words" "$log" || fail "scripts/run $args does not say \"$words\""
  done
  [ ! -e "$work/cmake_ran" ] && [ ! -e "$work/help_tree" ] || fail "scripts/run $args built"
  grep -q "sim_controller\|nq_driver\]" "$log" && fail "scripts/run $args started a program"
done

# What is not a ROS argument is refused with one line that names it and shows the way, and a
# failure, before anything is installed, built or started (its output into a pipe, as a user
# pipes it into head).
for case in "--bogus|'--bogus'" "-p|'-p'" "-p udp_cycle|'-p udp_cycle'" "udp_cycle:=20 -p x:=1|'udp_cycle:=20'"; do
  args=${case%%|*} named=${case#*|}
  log=$work/refused.log
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  PATH=$work/bin:$PATH NQ_RUN_PREBUILT=0 NQ_RUN_BUILD_DIR=$work/help_tree "$src/scripts/run" $args 2>&1 |
    head -5 >"$log" || status=$?
  [ "$status" -ne 0 ] || fail "scripts/run $args ended with 0"
  [ "$(wc -l <"$log")" -eq 1 ] || fail "scripts/run $args said more than one line"
  for words in "run: $named" "-p name:=value" "scripts/run --help"; do
    grep -qF -- "$words" "$log" || fail "scripts/run $args does not say \"$words\""
  done
  [ ! -e "$work/cmake_ran" ] && [ ! -e "$work/help_tree" ] || fail "scripts/run $args built"
done

# Ports taken: the run picks others and reaches the pushed state; Ctrl-C stops it in order.
start_run taken
wait_for "Publishing the pushed state"
# Another run of this user (another test) may hold the port instead.
case $held in *tcp*) grep -qE "TCP port 8080 is (taken|another run's): the controller listens on port [0-9]" "$log" ||
  fail "no note of the taken controller port" ;; esac
case $held in *udp*) grep -qE "UDP port 8089 is (taken|another run's): the state is pushed to port [0-9]" "$log" ||
  fail "no note of the taken push port" ;; esac
grep -q "UDP_Configuration is cycle:5ms,port:8089," "$log" && fail "the push went to the taken port 8089"
kill -INT -- "-$run_pid"
run_status
[ "$status" -eq 0 ] || fail "Ctrl-C ended the run with $status"
driver_stopped=$(line_of "[nq_driver]: Stopped")
sim_stopped=$(line_of "sim_controller: stopped")
[ -n "$driver_stopped" ] && [ -n "$sim_stopped" ] || fail "a program did not stop in order"
[ "$driver_stopped" -lt "$sim_stopped" ] || fail "the controller stopped before the driver"

# Whether the only UDP socket bound to the port belongs to the process.
holds_udp_port() { # <pid> <port>
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import os, sys
pid, port = sys.argv[1], int(sys.argv[2])
bound = []
for table in ("/proc/net/udp", "/proc/net/udp6"):
    with open(table) as f:
        bound += [r.split()[9] for r in f.readlines()[1:] if int(r.split()[1].rsplit(":", 1)[1], 16) == port]
own = {os.readlink(f"/proc/{pid}/fd/{fd}") for fd in os.listdir(f"/proc/{pid}/fd")}
sys.exit(0 if len(bound) == 1 and f"socket:[{bound[0]}]" in own else 1)
EOF
}

# Two runs started together from an unbuilt tree whose parameters name free ports: they
# build it in turn (CMake stands in, noting a build that overlaps another), and each gets
# ports of its own, which it says, so that each driver receives only its own controller's
# push.
tree=$work/pair
mkdir -p "$tree/testing" "$tree/nq_driver" "$tree/config"
ln -s "$build/testing/sim_controller" "$tree/testing/sim_controller"
ln -s "$build/nq_driver/nq_driver" "$tree/nq_driver/nq_driver"
read -r tcp udp < <(/usr/bin/python3 -c '
import socket
t = socket.socket(); t.bind(("127.0.0.1", 0))
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind(("", 0))
print(t.getsockname()[1], u.getsockname()[1])')
sed -E "s/^( +tcp_port:) *[0-9]+/\1 $tcp/; s/^( +udp_port:) *[0-9]+/\1 $udp/" "$build/config/nq_driver.yaml" \
  >"$tree/config/nq_driver.yaml"
# The stand-in for CMake builds until the other run waits (or 30 s), and notes a build beside its own.
cat >"$work/bin/cmake" <<EOF
#!/usr/bin/env bash
mkdir "$work/building" 2>/dev/null || { echo overlap >>"$work/overlap"; exit 0; }
for _ in \$(seq 1 300); do
  grep -qF "another run is building" "$work/first.log" "$work/second.log" 2>/dev/null && break
  [ -e "$work/overlap" ] && break
  sleep 0.1
done
rmdir "$work/building"
EOF
chmod +x "$work/bin/cmake"
# colcon's part of the build stands in with nothing to do: the tree's driver is there already.
printf '#!/usr/bin/env bash\n' >"$work/bin/colcon"
chmod +x "$work/bin/colcon"
for name in first second; do
  PATH=$work/bin:$PATH NQ_RUN_PREBUILT=0 NQ_RUN_BUILD_DIR=$tree start_run "$name"
done
for name in first second; do
  use "$name"
  wait_for "Publishing the pushed state"
done
[ ! -e "$work/overlap" ] || fail "two runs built the tree at the same time"
grep -qF "run: another run is building $tree: waiting for it" "$work/first.log" "$work/second.log" ||
  fail "no run said it waited for the other's build"
declare -A seen=()
for name in first second; do
  use "$name"
  port=$(sed -nE 's/.*listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$log" | head -1)
  push=$(sed -nE 's/.*UDP_Configuration is cycle:5ms,port:([0-9]+),.*/\1/p' "$log" | head -1)
  [ -n "$port" ] && [ -n "$push" ] || fail "no ports named"
  [ -z "${seen[tcp$port]:-}" ] && [ -z "${seen[udp$push]:-}" ] || fail "both runs use TCP port $port or UDP port $push"
  seen[tcp$port]=1 seen[udp$push]=1
  if [ "$port" != "$tcp" ]; then
    grep -qF "run: TCP port $tcp is another run's: the controller listens on port $port" "$log" &&
      grep -qF "run: UDP port $udp is another run's: the state is pushed to port $push" "$log" ||
      fail "the run that took other ports did not name both"
  fi
  driver=$(program_of_run nq_driver)
  [ -n "$driver" ] && holds_udp_port "$driver" "$push" || fail "UDP port $push is not this run's driver's alone"
done
for name in first second; do
  use "$name"
  kill -INT -- "-$run_pid"
  run_status
  [ "$status" -eq 0 ] || fail "Ctrl-C ended the run with $status"
done
log=""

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
sim=$(program_of_run sim_controller)
[ -n "$sim" ] || fail "no controller process"
kill -KILL "$sim"
run_status
[ "$status" -ne 0 ] || fail "a dead controller ended the run with 0"
grep -qF "run: the simulated controller ended on its own (killed by SIGKILL)" "$log" || fail "no line naming the controller"
grep -qF "[nq_driver]: Stopped" "$log" || fail "the driver was not stopped"

# However the run ends, neither of its programs outlives it: each row ends a run that reached
# the pushed state and watches the programs it had started. The run stops them in order on
# SIGINT (as Ctrl-C sends it to the group), SIGTERM and SIGHUP (as a closed terminal sends
# it). They go with it when it is killed, and when it dies writing to a pipe whose reader has
# left: as it tells of its driver's end (killed here, as a crash would end it), or as it says
# that it stops them.
# Python: the processes' pidfds, taken while they run (a reused id is not taken for them), and
# the ids of those still running 10 s after the call.
watch_py='
import os, select, time
def pidfds(pids):
    return {os.pidfd_open(int(pid)): pid for pid in pids}
def still_running(fds):
    poller = select.poll()
    for fd in fds:
        poller.register(fd, select.POLLIN)
    left, deadline = set(fds), time.monotonic() + 10
    while left and deadline > time.monotonic():
        for fd, _ in poller.poll((deadline - time.monotonic()) * 1000):
            left.discard(fd)
            poller.unregister(fd)
    return [fds[fd] for fd in left]
'
# The watcher holds none of the test's descriptors: the pipe the run writes to, for one.
watch() { # <pid> ...: watches them from now on; told that the run ended, names those left
  coproc WATCH { exec /usr/bin/python3 -c "$watch_py"'
import sys
os.closerange(3, os.sysconf("SC_OPEN_MAX"))
fds = pidfds(sys.argv[1:])
print("watching", flush=True)
sys.stdin.readline()
print(" ".join(still_running(fds)) or "none", flush=True)' "$@"; }
  read -r -u "${WATCH[0]}" _
}
for row in "pipe crash" "pipe TERM" "log INT" "log TERM" "log HUP" "log KILL"; do
  read -r output end <<<"$row"
  if [ "$output" = pipe ]; then
    log=$work/pipe_$end.log
    rm -f "$work/pipe"
    mkfifo "$work/pipe"
    NQ_RUN_STOP_WAIT=1 setsid env --default-signal=INT,PIPE "$src/scripts/run" >"$work/pipe" 2>&1 &
    run_pid=$!
    runs[$log]=$run_pid
    exec {reader}<"$work/pipe"
    while IFS= read -r -t 60 -u "$reader" line; do
      echo "$line" >>"$log"
      [[ $line != *"Publishing the pushed state"* ]] || break
    done
  else
    start_run "$end"
    wait_for "Publishing the pushed state"
  fi
  sim=$(program_of_run sim_controller) driver=$(program_of_run nq_driver)
  [ -n "$sim" ] && [ -n "$driver" ] || fail "no programs to watch ($row)"
  watch "$sim" "$driver"
  [ "$output" = log ] || exec {reader}<&-
  case $end in
    crash) kill -KILL "$driver" ;;
    INT | HUP) kill -"$end" -- "-$run_pid" ;;
    *) kill -"$end" "$run_pid" ;;
  esac
  run_status
  echo ended >&"${WATCH[1]}"
  read -r -u "${WATCH[0]}" left
  wait "$WATCH_PID" || true
  if [ "$left" != none ]; then
    leftover+=" $left"
    fail "the run ended by $row left process $left running"
  fi
  case $row in
    "log INT" | "log TERM" | "log HUP")
      [ "$status" -eq 0 ] || fail "$end ended the run with $status"
      [ "$(line_of "[nq_driver]: Stopped")" -lt "$(line_of "sim_controller: stopped")" ] ||
        fail "$end did not stop the driver, then the controller"
      ;;
  esac
done

# A closed terminal (the run's own, as a terminal program starts it): the run stops both in
# order though nobody reads it any more (its exit status 0 says that neither had to be
# killed), and neither is left.
log=$work/terminal.log
/usr/bin/python3 -c "$watch_py"'
import pty, signal, sys
pid, terminal = pty.fork()
if pid == 0:
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
said = b""
while b"Publishing the pushed state" not in said:
    if not select.select([terminal], [], [], 60)[0]:
        sys.exit(f"no pushed state within 60 s: {said}")
    said += os.read(terminal, 4096)
print(said.decode(errors="replace"), flush=True)
def parent(p):
    try:
        with open(f"/proc/{p}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError):
        return None
fds = pidfds(p for p in os.listdir("/proc") if p.isdigit() and parent(p) == pid)
if len(fds) != 2:
    sys.exit(f"programs of the run: {sorted(fds.values())}")
os.close(terminal)
_, status = os.waitpid(pid, 0)
left = still_running(fds)
if left:
    os.system("kill -KILL " + " ".join(left))
    sys.exit(f"left running: {left}")
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit(f"the run ended with {os.waitstatus_to_exitcode(status)}")' "$src/scripts/run" >"$log" 2>&1 || fail "a closed terminal"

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

# The same driver with a long stop wait: a second Ctrl-C kills it at once, whether it comes
# once the stop has begun or right after the first, sent to the run's process group (as a
# terminal sends it) or to the run alone (as a program that runs it may).
for case in "group stopping" "group 0.015" "process 0.015"; do
  read -r to gap <<<"$case"
  NQ_RUN_STOP_WAIT=600 start_run deaf_driver
  target=$run_pid
  [ "$to" = process ] || target=-$run_pid
  wait_for "deaf driver running"
  kill -INT -- "$target"
  if [ "$gap" = stopping ]; then wait_for "run: stopping nq_driver"; else sleep "$gap"; fi
  kill -INT -- "$target"
  run_status
  grep -qF "run: stop requested again: killing nq_driver" "$log" || fail "no line on killing the driver ($case)"
done
echo "run test passed"
