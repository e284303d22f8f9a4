#!/usr/bin/env bash
# The examples as a user builds and runs them.
#   examples_test.sh build <build dir or installed prefix> <source dir> <work dir> <compiler flags>
#     installs the build into <work dir>/prefix (or links the prefix there) and builds examples/
#     against it
#   examples_test.sh run <work dir> <example>
#     runs one built example against the installed simulated controller; an example named
#     <name>.py is examples/python/<name>.py, run on the installed Python package
#   examples_test.sh beside-run <work dir> <source dir> <build dir> <example>...
#     runs built examples beside the controller and driver that scripts/run starts from
#     the build; then the controller still pushes to the driver and a Ctrl-C ends the run
#     cleanly
set -euo pipefail
# The examples find the library without LD_LIBRARY_PATH; a driver started beside them needs ROS 2's.
ros_library_path=${LD_LIBRARY_PATH:-}
unset LD_LIBRARY_PATH
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$1" = build ]; then
  build=$2 src=$3 work=$4 flags=${5:-}
  rm -rf "$work"
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
  else
    mkdir -p "$work" && ln -s "$build" "$work/prefix"
  fi
  flags="-Wall -Wextra -Werror $flags"
  cmake -S "$src/examples" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null || fail "configuring the examples"
  cmake --build "$work/build" || fail "building the examples"
  exit 0
fi

# A built example, or a Python one on the installed package. An interpreter that loads a
# sanitized library needs the sanitizer's runtime loaded first (its own allocations are
# never freed, so leaks are not looked for).
run_example() {
  local example=$1
  shift
  case "$example" in
    *.py)
      local runtime
      runtime=$(ldd "$work/prefix/lib/libNQ_Service.so" | sed -nE 's/.*=> (\/[^ ]*lib[at]san\.so[^ ]*).*/\1/p')
      env PYTHONPATH="$work/prefix/lib/python3/dist-packages" ${runtime:+LD_PRELOAD=$runtime} \
        ASAN_OPTIONS=detect_leaks=0 /usr/bin/python3 "$(dirname "$0")/../python/$example" "$@" ;;
    *) "$work/build/$example" "$@" ;;
  esac
}

port() { /usr/bin/python3 -c 'import socket,sys; s=socket.socket(socket.AF_INET,int(sys.argv[1])); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' "$1"; }
log=$(mktemp)
failed() { cat "$log" >&2; fail "$@"; }

if [ "$1" = beside-run ]; then
  work=$2 src=$3 build=$4
  shift 4
  tcp=$(port 1) udp=$(port 2) example_udp=$(port 2)
  # In a process group of its own with SIGINT not ignored, as a terminal starts it.
  LD_LIBRARY_PATH=$ros_library_path NQ_RUN_PREBUILT=1 NQ_RUN_BUILD_DIR=$build setsid env --default-signal=INT "$src/scripts/run" \
    -p tcp_port:="$tcp" -p udp_port:="$udp" >"$log" 2>&1 &
  run=$!
  # A run still going (a failed check) is killed with all it started.
  trap '{ kill -KILL -- "-$run" && wait "$run"; } 2>/dev/null || true; rm -f "$log"' EXIT
  for _ in $(seq 1 1200); do
    grep -q "Publishing the pushed state" "$log" && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.05
  done
  grep -q "Publishing the pushed state" "$log" || failed "the driver did not publish the pushed state"
  for example in "$@"; do
    status=0
    run_example "$example" 127.0.0.1 "$tcp" 127.0.0.1 "$example_udp" || status=$?
    [ "$status" -eq 0 ] || failed "$example ended with $status beside the run"
  done
  push=$(/usr/bin/python3 "$src/examples/tests/push_settings.py" "$tcp")
  [ "$push" = "on $udp" ] || failed "the controller's push is left \"$push\", not \"on $udp\" (the driver's)"
  kill -INT -- "-$run"
  status=0
  wait "$run" || status=$?
  [ "$status" -eq 0 ] || failed "a Ctrl-C ended the run with $status"
  exit 0
fi

work=$2 example=$3
tcp=$(port 1)
udp=$(port 2)
"$work/prefix/bin/sim_controller" --port "$tcp" >"$log" 2>&1 &
sim=$!
trap 'kill -TERM "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 1 200); do grep -q listening "$log" && break; kill -0 "$sim" || break; sleep 0.05; done
grep -q listening "$log" || failed "the simulated controller did not start"
# Every example takes the controller's address and port; the push example also this
# computer's address and the push port.
run_example "$example" 127.0.0.1 "$tcp" 127.0.0.1 "$udp" || fail "$example ended with $?"
