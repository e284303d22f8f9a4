"""Prints, as JSON, the joint speed and acceleration limits of the library's tables for a pair
("nq41_t"), read through its C interface: python3 tables.py <libNQ_Service> <name>."""
import ctypes
import json
import sys


def main(library, name):
    lib = ctypes.CDLL(library)
    lib.Algo_Robot_Description_Name.restype = ctypes.c_char_p
    pairs = [(t, s) for t in range(64) for s in range(8) if lib.Algo_Robot_Description_Name(t, s) == name.encode()]
    assert len(pairs) == 1, name
    assert lib.libalgo_set_robot_and_sensor_type(*pairs[0]) == 0
    dof = lib.libalgo_get_rbt_dof()
    velocity, acceleration = (ctypes.c_float * 8)(), (ctypes.c_float * 8)()
    lib.libalgo_get_joint_vel_maxlim(velocity)
    lib.libalgo_get_joint_acc_maxlim(acceleration)
    print(json.dumps({'velocity': list(velocity)[:dof], 'acceleration': list(acceleration)[:dof]}))


if __name__ == '__main__':
    main(*sys.argv[1:])
