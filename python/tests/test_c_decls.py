"""nq.c against the library's headers, its compiler and its exports.

The declarations are generated from the headers; these tests fail when a header
changes and the generated file was not made again, when ctypes lays out a record
otherwise than the compiler, and when the library exports another set of functions.
"""

import ctypes
import difflib
import os
import subprocess
import sys

import pytest

from nq import _c_decls, c

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import gen_c_decls  # noqa: E402

INCLUDE_DIR = os.environ["NQ_INCLUDE_DIR"]


def test_declarations_are_generated_from_the_current_headers():
    want = gen_c_decls.generate(INCLUDE_DIR)
    with open(_c_decls.__file__) as f:
        have = f.read()
    if have != want:
        diff = list(difflib.unified_diff(have.splitlines(), want.splitlines(),
                                         "python/nq/_c_decls.py", "from the headers", lineterm=""))
        pytest.fail("the headers changed; python/tools/gen_c_decls.py %s python/nq/_c_decls.py "
                    "writes the declarations again:\n%s" % (INCLUDE_DIR, "\n".join(diff[:80])))


def layout_program():
    """C++ that prints each record's size and alignment, each field's offset, and each
    global's size, one "name value" line each, as the compiler lays them out."""
    headers = sorted(h for h in os.listdir(INCLUDE_DIR) if h.endswith(".h"))
    lines = ['#include "%s"' % h for h in headers]
    lines += ["#include <cstddef>", "#include <cstdio>", "int main() {"]

    def out(name, expr):
        lines.append('    std::printf("%%s %%zu\\n", "%s", (size_t)(%s));' % (name, expr))

    for record in _c_decls.RECORDS:
        name = record.__name__
        out(name + " size", "sizeof(%s)" % name)
        out(name + " align", "alignof(%s)" % name)
        for field in record._fields_:
            out("%s.%s" % (name, field[0]), "offsetof(%s, %s)" % (name, field[0]))
    for name, _ in _c_decls.VARIABLES:
        out(name + " size", "sizeof(%s)" % name)
    lines.append("}")
    return "\n".join(lines) + "\n"


def ctypes_layout():
    lines = []
    for record in _c_decls.RECORDS:
        name = record.__name__
        lines.append("%s size %d" % (name, ctypes.sizeof(record)))
        lines.append("%s align %d" % (name, ctypes.alignment(record)))
        for field in record._fields_:
            lines.append("%s.%s %d" % (name, field[0], getattr(record, field[0]).offset))
    for name, ctype in _c_decls.VARIABLES:
        lines.append("%s size %d" % (name, ctypes.sizeof(ctype)))
    return lines


def test_records_and_globals_are_laid_out_as_the_compiler_does(tmp_path):
    source = tmp_path / "layout.cpp"
    source.write_text(layout_program())
    program = tmp_path / "layout"
    subprocess.run([os.environ.get("NQ_CXX", "c++"), "-std=c++20", "-I", INCLUDE_DIR, str(source), "-o",
                    str(program)], check=True)
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    compiler = subprocess.run([str(program)], check=True, capture_output=True, text=True, env=env).stdout
    differ = [d for d in difflib.unified_diff(compiler.splitlines(), ctypes_layout(), "compiler", "ctypes",
                                              lineterm="", n=0)]
    assert not differ, "\n".join(differ[:60])


def exported(kinds):
    out = subprocess.run(["nm", "-D", "--defined-only", os.environ["NQ_LIBRARY"]], check=True,
                         capture_output=True, text=True).stdout
    # C++ names (the NQ_Service class, runtime helpers) start with _Z.
    return {f[2] for f in (line.split() for line in out.splitlines())
            if len(f) == 3 and f[1] in kinds and not f[2].startswith("_Z")}


def test_every_exported_function_is_declared_and_every_declared_one_exported():
    declared = {name for name, _, _ in _c_decls.FUNCTIONS}
    library = exported("T")
    assert sorted(library - declared) == [], "exported but not in the headers' declarations"
    assert sorted(declared - library) == [], "declared but not exported"
    assert len(declared) > 1000


def test_every_declared_global_is_exported():
    assert sorted({name for name, _ in _c_decls.VARIABLES} - exported("BDGRS")) == []


def test_calls_pass_and_return_with_the_headers_types():
    # Records by value both ways (Euler 12 bytes and Quat 16 in registers, Pose and
    # Matrix in memory), scalars out through pointers, records through pointers.
    e = c.Algo_Quaternion2Euler(c.Algo_Euler2Quaternion(c.Euler(0.1, -0.2, 0.3)))
    assert (e.rx, e.ry, e.rz) == pytest.approx((0.1, -0.2, 0.3), abs=1e-5)

    pose = c.Pose((0.1, 0.2, 0.3), c.Quat(1, 0, 0, 0), c.Euler(0.3, 0.2, 0.1))
    back = c.Algo_Matrix2Pos(c.Algo_Pos2Matrix(pose))
    assert list(back.position) == pytest.approx([0.1, 0.2, 0.3], abs=1e-6)
    assert (back.euler.rx, back.euler.ry, back.euler.rz) == pytest.approx((0.3, 0.2, 0.1), abs=1e-5)

    c.Algo_Set_Angle(0.5, -0.25, 1.0)
    x, y, z = ctypes.c_float(), ctypes.c_float(), ctypes.c_float()
    c.Algo_Get_Angle(ctypes.byref(x), ctypes.byref(y), ctypes.byref(z))
    assert (x.value, y.value, z.value) == (0.5, -0.25, 1.0)

    frame = c.FRAME(b"grip", pose, 1.5, 0.01, 0.02, 0.03)
    c.Algo_Set_ToolFrame(ctypes.byref(frame))
    got = c.FRAME()
    c.Algo_Get_Curr_ToolFrame(ctypes.byref(got))
    assert (got.payload, got.z, got.pose.position[2]) == (1.5, pytest.approx(0.03), pytest.approx(0.3))


def test_status_names_and_enumerators():
    assert (c.NQ_OK, c.NQ_ERR_TIMEOUT, c.NQ_ERR_UNSUPPORTED) == (0, 7, -4)
    assert c.STATUS_NAMES[7] == "NQ_ERR_TIMEOUT" and c.STATUS_NAMES[-4] == "NQ_ERR_UNSUPPORTED"
    assert c.STATUS_NAMES[0] == "NQ_OK" and 3 not in c.STATUS_NAMES
