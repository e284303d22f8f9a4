"""A move sent with block=False is an nq.Move: done() tells its end, wait() waits for
it and raises its failure, stop() stops the arm."""

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import HUNG_S, says, wait_until

import nq


def test_a_move_not_waited_for_can_be_waited_on(arm):
    target = [5.0, -5.0, 5.0, 0.0, 0.0, 0.0]
    move = arm.movej(target, 50, block=False)
    assert isinstance(move, nq.Move) and move.wait(HUNG_S) is True
    assert move.done() and arm.joint_degrees() == target


@says("`wait(timeout=None)` waits for its end and raises its failure")
def test_a_stopped_move_ends_and_its_wait_raises(arm):
    move = arm.movej([90.0] + [0.0] * 5, 1, block=False)
    wait_until(lambda: arm.joint_degrees()[0] > 0.05, "the move started")
    assert move.wait(0.1) is False and not move.done()
    move.stop()
    with pytest.raises(nq.NqError) as error:
        move.wait(HUNG_S)
    assert error.value.name == "NQ_ERR_NOT_COMPLETED" and move.done()
    held = arm.joint_degrees()
    assert held[0] < 90 and arm.joint_degrees() == held
