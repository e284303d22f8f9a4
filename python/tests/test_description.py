"""nq.urdf: the library's description, the text the build installs, and ValueError for
what has no description."""

import ctypes

import pytest
from arm_support import says

import nq



def one_call(robot_type, sensor_type, prefix=b""):
    """The library's text from one call into a buffer that holds it."""
    text = ctypes.create_string_buffer(1 << 20)
    length = ctypes.c_int(0)
    assert nq.c.Algo_Robot_Description(robot_type, sensor_type, prefix, None, text, len(text),
                                       ctypes.byref(length)) == 0
    return text.value.decode()


# nq_description installs what nq_urdf writes from the same function (that package's own test).
@says("returns the arm model's URDF, the text `Algo_Robot_Description` writes and `nq_description` installs")
def test_the_text_is_the_librarys_for_every_model_and_sensor():
    pairs = nq.description._pairs()
    assert len(pairs) > 20
    for (model, sensor), (robot_type, sensor_type) in pairs.items():
        assert nq.urdf(model, sensor) == one_call(robot_type, sensor_type), (model, sensor)
    robot_type, sensor_type = pairs["28_second", "pg"]
    prefixed = nq.urdf("28_second", "pg", prefix="left/")
    assert prefixed == one_call(robot_type, sensor_type, b"left/")
    assert '<joint name="left/joint6" type="revolute">' in prefixed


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
