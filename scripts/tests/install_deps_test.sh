#!/usr/bin/env bash
# scripts/install-deps beside another package manager, on a package tree of its own (apt's
# directories moved by APT_CONFIG) with apt-get, dpkg-query and sudo standing in: while
# another process holds one of the locks apt or dpkg takes, it says so and waits, then
# installs once the lock is free; a lock held past the wait ends it with a failure and a line;
# with nothing missing it calls no apt-get at all.
# Usage: install_deps_test.sh <source dir> <work dir>
set -euo pipefail
src=$1
work=$(mktemp -d "$2/install_deps_test_XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ ! -e "$work/out" ] || cat "$work/out" >&2
  exit 1
}

mkdir -p "$work/bin" "$work/lists" "$work/archives" "$work/dpkg"
: >"$work/dpkg/status"
cat >"$work/apt.conf" <<EOF
Dir::State::Lists "$work/lists/";
Dir::Cache::Archives "$work/archives/";
Dir::State::status "$work/dpkg/status";
EOF
export APT_CONFIG=$work/apt.conf PATH=$work/bin:$PATH
# apt-get as it is without a lock timeout: a lock another process holds ends it at once.
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
case " \$* " in
  *" update "*) locks=("$work/lists/lock") ;;
  *) locks=("$work/dpkg/lock-frontend" "$work/dpkg/lock" "$work/archives/lock") ;;
esac
/usr/bin/python3 - "\${locks[@]}" <<'PY' || exit 100
import fcntl, sys
for path in sys.argv[1:]:
    with open(path, "a") as f:
        try:
            fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            sys.exit(f"E: Could not get lock {path}")
PY
echo "\$*" >>"$work/calls"
EOF
# One package missing, unless NQ_TEST_NONE_MISSING is set.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
[ "${*: -1}" = libcjson-dev ] && [ -z "${NQ_TEST_NONE_MISSING:-}" ] || printf 'install ok installed'
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

# Holds the lock on the file (as apt and dpkg take it) until its input closes; its process
# id into $holder.
hold() {
  coproc HOLD { /usr/bin/python3 -c '
import fcntl, os, sys
f = open(sys.argv[1], "a")
fcntl.lockf(f, fcntl.LOCK_EX)
print(os.getpid(), flush=True)
sys.stdin.read()' "$1"; }
  read -r -u "${HOLD[0]}" holder
}
release() {
  local input=${HOLD[1]}
  exec {input}>&-
  wait "$HOLD_PID"
}
# Starts install-deps, its output read through a pipe (and kept in $work/out).
start() {
  rm -f "$work/out" "$work/calls" "$work/pipe"
  mkfifo "$work/pipe"
  "$src/scripts/install-deps" >"$work/pipe" 2>&1 &
  deps=$!
  exec {out}<"$work/pipe"
}
# Reads its output until a line holds the text.
read_until() {
  local line
  while IFS= read -r -t 60 -u "$out" line; do
    echo "$line" >>"$work/out"
    [[ $line != *"$1"* ]] || return 0
  done
  fail "no \"$1\""
}
# Its exit status into $status, the rest of its output kept.
finish() {
  cat <&"$out" >>"$work/out"
  exec {out}<&-
  status=0
  wait "$deps" || status=$?
}

for lock in lists/lock dpkg/lock-frontend dpkg/lock archives/lock; do
  hold "$work/$lock"
  start
  read_until "install-deps: $work/$lock is held by process $holder (python3): waiting for it, at most"
  release
  finish
  [ "$status" -eq 0 ] || fail "install-deps ended with $status once $lock was free"
  [ "$(sed -n 1p "$work/calls")" = "update -qq" ] && [[ $(sed -n '2,$p' "$work/calls") == "install "*" libcjson-dev" ]] ||
    fail "apt-get ran as: $(cat "$work/calls") ($lock)"
done

# Held past the wait: a failure naming the lock.
hold "$work/lists/lock"
NQ_APT_LOCK_WAIT=1 start
finish
release
[ "$status" -ne 0 ] || fail "install-deps succeeded with the lock held"
grep -qF "install-deps: $work/lists/lock is still held after 1 s" "$work/out" || fail "no line on the lock held too long"
[ ! -e "$work/calls" ] || fail "apt-get ran with its lock held"

# Nothing missing: no apt-get, not a word.
NQ_TEST_NONE_MISSING=1 start
finish
[ "$status" -eq 0 ] && [ ! -s "$work/out" ] && [ ! -e "$work/calls" ] || fail "install-deps did something with nothing missing"
echo "install-deps test passed"
