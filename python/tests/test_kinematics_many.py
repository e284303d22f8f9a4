"""forward_kinematics_many: N poses in one library call, each the pose forward_kinematics
gives for that vector, bit for bit, whatever holds the vectors; numpy's float64 arrays
are read where they lie; refusals name the vector and the joint."""

import array
import ctypes
import os
import random
import subprocess
import sys

import numpy
import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import says

import nq
from nq import c

N = 10000


def vectors(count, joints=6, seed=7):
    rng = random.Random(seed)
    return [[rng.uniform(-170.0, 170.0) for _ in range(joints)] for _ in range(count)]


@says("each pose bit for bit the one `forward_kinematics` gives")
def test_ten_thousand_poses_are_the_single_calls_bit_for_bit(arm):
    given = vectors(N)
    singles = numpy.array([arm.forward_kinematics(v) for v in given])
    as_numpy = numpy.array(given)
    holders = {
        "list of lists": given,
        "tuple of tuples": tuple(map(tuple, given)),
        "float64 array": as_numpy,
        "Fortran-ordered array": numpy.asfortranarray(as_numpy),
        "read-only array": numpy.frombuffer(as_numpy.tobytes()).reshape(N, 6),
        "array('d'), back to back": array.array("d", as_numpy.ravel()),
    }
    for name, joints in holders.items():
        poses = arm.forward_kinematics_many(joints)
        assert poses.shape == (N, 6) and poses.dtype == numpy.float64, name
        assert poses.tobytes() == singles.tobytes(), name


def test_a_seven_joint_arm_takes_seven_per_vector(arm7):
    given = vectors(50, joints=7)
    singles = [arm7.forward_kinematics(v) for v in given]
    assert arm7.forward_kinematics_many(numpy.array(given)).tolist() == singles
    with pytest.raises(ValueError, match="joints must have shape"):
        arm7.forward_kinematics_many(numpy.zeros((3, 6)))


@says("numpy arrays are read where they lie")
def test_a_float64_array_is_read_where_it_lies(arm, calls):
    seen = calls("Algo_Forward_Kinematics_Of_Many")
    joints = numpy.array(vectors(5))
    arm.forward_kinematics_many(joints)
    (_, values, count, _, _), = seen
    assert ctypes.addressof(values) == joints.ctypes.data and count.value == 5


REFUSED = {
    "NaN in an array": (numpy.array([[0.0] * 6, [0, 0, float("nan"), 0, 0, 0]]), ValueError, r"joints\[1\]\[2\]"),
    "infinity in a list": ([[0.0] * 6, [0, 0, float("inf"), 0, 0, 0]], ValueError, r"joints\[1\]\[2\]"),
    "beyond a float, back to back": (array.array("d", [0.0] * 8 + [1e39] + [0.0] * 3), ValueError, r"joints\[8\]"),
    "bool": ([[True] + [0.0] * 5], TypeError, r"joints\[0\]\[0\]"),
    "a short vector": ([[0.0] * 6, [0.0] * 5], ValueError, r"joints\[1\]"),
    "a vector of str": (["abcdef"], TypeError, r"joints\[0\]"),
    "one flat vector too few": (array.array("d", [0.0] * 9), ValueError, "joints must have shape"),
    "a 0-d array": (numpy.array(0.0), TypeError, "joints"),
    "a str": ("joints", TypeError, "joints"),
}


@pytest.mark.parametrize("joints,error,name", REFUSED.values(), ids=REFUSED.keys())
def test_refusals_name_the_vector_and_the_joint(arm, joints, error, name):
    with pytest.raises(error, match=name):
        arm.forward_kinematics_many(joints)


def test_no_vectors_no_poses_and_a_closed_arm_refuses(sim, connect):
    arm = connect(sim.port)
    assert arm.forward_kinematics_many([]).shape == (0, 6)
    arm.close()
    with pytest.raises(nq.NqError) as closed:
        arm.forward_kinematics_many([[0.0] * 6])
    assert closed.value.status == c.NQ_ERR_NO_CONNECTION


WITHOUT_NUMPY = """
import sys
sys.modules["numpy"] = None  # as if it were not installed
import nq
with nq.Arm("127.0.0.1", int(sys.argv[1])) as arm:
    given = [[10.0 * i, -20.0, 30.0, 15.0, 25.0, -5.0] for i in range(20)]
    print(arm.forward_kinematics_many(given) == [arm.forward_kinematics(v) for v in given])
"""


@says("a list of lists where numpy is not installed")
def test_without_numpy_the_poses_are_lists(sim):
    run = subprocess.run([sys.executable, "-c", WITHOUT_NUMPY, str(sim.port)], capture_output=True, text=True,
                         env=os.environ, timeout=60)  # fmt: skip
    assert run.stdout.split() == ["True"], run.stderr[-2000:]
