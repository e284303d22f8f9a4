"""The Python tests run under AddressSanitizer in the sanitizer build: a library call
that writes past a buffer Python made is reported, and the interpreter stops."""

import os
import subprocess
import sys

import pytest

OVERRUN = """
import ctypes, nq.c as c
c.Algo_Init_Sys_Data(c.ROBOT_TYPE_28, c.SENSOR_TYPE_T)
c.Algo_Get_Joint_Max_Limit((ctypes.c_float * 5)())  # one value for each of 6 joints
print("not reported")
"""


@pytest.mark.skipif(os.environ.get("NQ_SANITIZE") != "1", reason="a build without AddressSanitizer")
def test_a_write_past_a_python_buffer_is_reported():
    run = subprocess.run([sys.executable, "-c", OVERRUN], capture_output=True, text=True)
    assert "not reported" not in run.stdout
    assert "AddressSanitizer: heap-buffer-overflow" in run.stderr and run.returncode != 0, run.stderr[-2000:]
