"""GUIDE.md's "From Python" section stays true: every statement a test quotes with
@says stands in it, and each of its Python pieces runs against the simulated
controller, with the names it leaves to the reader (host, port, push_port) given."""

import pathlib
import re

import pytest
from conftest import free_udp_port

GUIDE = pathlib.Path(__file__).resolve().parents[2] / "GUIDE.md"
TESTS = pathlib.Path(__file__).resolve().parent


def section():
    text = GUIDE.read_text()
    start = text.index("\n## From Python\n")
    end = text.find("\n## ", start + 1)
    return text[start : end if end > 0 else len(text)]


PIECES = re.findall(r"```python\n(.*?)```", section(), re.S)


def test_the_guide_says_what_the_tests_check():
    # Line breaks and indents of the guide are not part of a statement's words.
    flat = " ".join(section().split())
    quoted = [w for f in sorted(TESTS.glob("test_*.py")) for w in re.findall(r'@says\("([^"]*)"\)', f.read_text())]
    assert quoted, "no test quotes the guide"
    assert [w for w in quoted if w not in flat] == []


@pytest.mark.parametrize("piece", PIECES, ids=["piece %d" % (i + 1) for i in range(len(PIECES))])
def test_each_python_piece_runs(piece, sim):
    names = {"host": "127.0.0.1", "port": sim.port, "push_port": free_udp_port()}
    exec(compile(piece, str(GUIDE), "exec"), names)
    # The push piece gathers the states it received.
    assert len(names.get("states", [None] * 10)) >= 10
