#!/usr/bin/env bash
# The examples as a user builds and runs them.
#   examples_test.sh build <build dir> <source dir> <work dir> <compiler flags>
#     installs the build into <work dir>/prefix and builds examples/ against it
#   examples_test.sh run <work dir> <example>
#     runs one built example against the installed simulated controller
set -euo pipefail
unset LD_LIBRARY_PATH
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$1" = build ]; then
  build=$2 src=$3 work=$4 flags=${5:-}
  rm -rf "$work"
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  flags="-Wall -Wextra -Werror $flags"
  cmake -S "$src/examples" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null || fail "configuring the examples"
  cmake --build "$work/build" || fail "building the examples"
  exit 0
fi

work=$2 example=$3
port() { /usr/bin/python3 -c 'import socket,sys; s=socket.socket(socket.AF_INET,int(sys.argv[1])); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' "$1"; }
tcp=$(port 1)
udp=$(port 2)
log=$(mktemp)
"$work/prefix/bin/sim_controller" --port "$tcp" >"$log" 2>&1 &
sim=$!
trap 'kill -TERM "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 1 200); do grep -q listening "$log" && break; kill -0 "$sim" || break; sleep 0.05; done
grep -q listening "$log" || { cat "$log" >&2; fail "the simulated controller did not start"; }
# Every example takes the controller's address and port; the push example also this
# computer's address and the push port.
"$work/build/$example" 127.0.0.1 "$tcp" 127.0.0.1 "$udp" || fail "$example ended with $?"
