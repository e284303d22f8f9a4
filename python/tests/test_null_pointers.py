"""A null pointer given to any function of the interface never ends the process: a
function with an int result returns 19 (NQ_ERR_ARGUMENT) for a null pointer it needs,
before anything is sent. The table is every pointer argument of every function the
headers declare (null_cases.py), so a new function joins it by itself; the calls run
in a child process, which is started again after a case that ended it."""

import os
import select
import subprocess
import sys

from null_cases import cases, expected

# A case that gives nothing for this long has hung (the first one also waits for the child's
# start, which a busy machine stretches to a minute and more).
HUNG_S = 120


def run_from(port, first):
    """Runs cases first.. in a child: (results {case: result}, the case that ended the
    child or None, its last output)."""
    child = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "null_cases.py"),
                              str(port), str(first)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    results, current = {}, None
    while True:
        ready, _, _ = select.select([child.stdout], [], [], HUNG_S)
        if not ready:
            child.kill()
            break
        line = child.stdout.readline()
        if not line:
            break
        words = line.split()
        if words[0] == "call":
            current = int(words[1])
        elif words[0] == "gave":
            results[current] = None if words[2] == "None" else int(words[2])
            current = None
    _, err = child.communicate()
    if child.returncode != 0 and current is None:
        raise RuntimeError("the child failed outside a case: " + err[-2000:])
    return results, current, err[-600:]


def test_every_null_pointer_gives_its_status_and_nothing_crashes(sim):
    table = cases()
    results, ended, first = {}, {}, 0
    while first < len(table):
        got, stopped, err = run_from(sim.port, first)
        results.update(got)
        if stopped is None:
            break
        ended[stopped] = err
        first = stopped + 1
    wrong = []
    for i, (name, position) in enumerate(table):
        want, why = expected(name, position)
        if i in ended:
            wrong.append("%s, argument %d null: the process ended\n%s" % (name, position + 1, ended[i]))
        elif want is not None and results.get(i) not in want:
            wrong.append("%s, argument %d null: %s, not %s (%s)" % (name, position + 1, results.get(i),
                                                                   " or ".join(map(str, sorted(want))), why))
    assert not wrong, "%d of %d cases:\n" % (len(wrong), len(table)) + "\n".join(wrong)
