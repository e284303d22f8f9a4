"""nq.urdf: the library's description, the text the build installs, and ValueError for
what has no description."""

import os
import pathlib
import subprocess

import pytest
from arm_support import says
from conftest import _child_env

import nq

BUILD = pathlib.Path(os.environ["NQ_BUILD_DIR"])


@says("returns the arm model's URDF, the text `Algo_Robot_Description` writes and `nq_description` installs")
def test_the_text_is_the_built_file_and_nq_urdfs():
    files = sorted((BUILD / "nq_description" / "urdf").glob("*.urdf"))
    assert files, "the build wrote no URDF"
    for f in files:
        model, sensor = f.stem.rsplit("_", 1)
        assert nq.urdf(model, sensor) == f.read_text(), f.name
    printed = subprocess.run([str(BUILD / "nq_description" / "nq_urdf"), "--model", "28_second", "--sensor", "pg",
                              "--prefix", "left/"], capture_output=True, text=True, check=True, env=_child_env())
    assert nq.urdf("28_second", "pg", prefix="left/") == printed.stdout
    assert '<joint name="left/joint6" type="revolute">' in printed.stdout


@says("model, sensor or prefix it has no description for raises `ValueError`")
@pytest.mark.parametrize("model, sensor, prefix", [
    ("nope", "t", ""),
    ("28", "second_t", ""),
    ("27", "pg", ""),
    ("nq41", "xx", ""),
    ("nq41", "t", "left arm"),
    ("nq41", "t", "/left"),
    ("nq41", "t", "l\u00e9ft_"),
    ("nq41", "t", "left\0_"),
])
def test_what_has_no_description_raises_value_error(model, sensor, prefix):
    with pytest.raises(ValueError):
        nq.urdf(model, sensor, prefix)


@says("model, sensor or prefix it has no description for raises `ValueError`")
def test_a_prefix_making_a_text_longer_than_an_int_counts_raises_value_error():
    with pytest.raises(ValueError, match="prefix 'aaa.*longer than an int counts"):
        nq.urdf("nq41", "t", "a" * (46 << 20))
