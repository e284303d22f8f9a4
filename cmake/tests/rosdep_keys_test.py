#!/usr/bin/env python3
"""The README's rosdep step resolves every dependency key of every package.xml on ROS 2 Humble and Jazzy.

rosdep stops at the first key it cannot resolve, so each key named in a package.xml was checked
by hand against ros/rosdistro: rosdep/base.yaml, rosdep/python.yaml (keys with a rule for Ubuntu
22.04 and for 24.04), humble/distribution.yaml and jazzy/distribution.yaml (a package released for
both). KEYS records the result. A
key of one of this repository's packages needs no row. A key without a row fails here, until its
resolution is checked and written down; a key rosdistro lacks is installed with apt before
rosdep and skipped by it, both in the README's code block.

Usage: rosdep_keys_test.py <source dir>
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

BASE, PYTHON, RELEASED = "rosdistro base.yaml", "rosdistro python.yaml", "released for Humble and Jazzy"
APT = "no rosdep key: apt-get install first, --skip-keys"
# Packages Humble's ros2_controllers does not have: their package.xml entries carry this condition.
JAZZY, JAZZY_CONDITION = "released for Jazzy only", "$ROS_DISTRO == jazzy"

# key: (how it resolves, Debian package for APT rows or the version_gte a package.xml must carry)
KEYS = {
    "cmake": (BASE, None),
    "pkg-config": (BASE, None),
    "eigen": (BASE, None),
    "fmt": (BASE, None),
    "libsystemd-dev": (BASE, None),
    "spdlog": (BASE, None),
    "yaml-cpp": (BASE, None),
    "gtest": (BASE, None),
    "liborocos-kdl-dev": (BASE, None),
    "python3": (PYTHON, None),
    "python3-yaml": (PYTHON, None),
    "python3-pytest": (PYTHON, None),
    "libcjson-dev": (APT, "libcjson-dev"),
    "ament_cmake": (RELEASED, None),
    "ament_index_cpp": (RELEASED, None),
    "ament_index_python": (RELEASED, None),
    "builtin_interfaces": (RELEASED, None),
    "control_msgs": (RELEASED, None),
    "controller_manager": (RELEASED, "2.35.0"),
    "controller_interface": (RELEASED, None),
    "controller_manager_msgs": (RELEASED, None),
    "geometry_msgs": (RELEASED, None),
    "hardware_interface": (RELEASED, None),
    "joint_state_broadcaster": (RELEASED, None),
    "joint_trajectory_controller": (RELEASED, None),
    "force_torque_sensor_broadcaster": (RELEASED, None),
    "gripper_controllers": (RELEASED, None),
    "forward_command_controller": (RELEASED, None),
    "parallel_gripper_controller": (JAZZY, None),
    "gpio_controllers": (JAZZY, None),
    "launch": (RELEASED, None),
    "launch_ros": (RELEASED, None),
    "moveit_core": (RELEASED, None),
    "moveit_kinematics": (RELEASED, None),
    "moveit_msgs": (RELEASED, None),
    "moveit_planners_ompl": (RELEASED, None),
    "moveit_ros_move_group": (RELEASED, None),
    "moveit_servo": (RELEASED, None),
    "moveit_ros_visualization": (RELEASED, None),
    "moveit_simple_controller_manager": (RELEASED, None),
    "pluginlib": (RELEASED, None),
    "position_controllers": (RELEASED, None),
    "rcl_interfaces": (RELEASED, None),
    "rclcpp": (RELEASED, None),
    "rclcpp_action": (RELEASED, None),
    "rclcpp_lifecycle": (RELEASED, None),
    "rcutils": (RELEASED, None),
    "realtime_tools": (RELEASED, None),
    "robot_state_publisher": (RELEASED, None),
    "ros2controlcli": (RELEASED, "2.41.0"),
    "rosidl_default_generators": (RELEASED, None),
    "rosidl_default_runtime": (RELEASED, None),
    "rviz2": (RELEASED, None),
    "shape_msgs": (RELEASED, None),
    "ros2topic": (RELEASED, None),
    "ros2service": (RELEASED, None),
    "ros2pkg": (RELEASED, None),
    "ros2param": (RELEASED, None),
    "ros2launch": (RELEASED, None),
    "ros2interface": (RELEASED, None),
    "ros2action": (RELEASED, None),
    "rclpy": (RELEASED, None),
    "moveit_ros_planning_interface": (RELEASED, None),
    "sensor_msgs": (RELEASED, None),
    "std_msgs": (RELEASED, None),
    "std_srvs": (RELEASED, None),
    "trajectory_msgs": (RELEASED, None),
    "urdfdom": (RELEASED, None),
    "visualization_msgs": (RELEASED, None),
}
# The versions a package.xml names with version_gte are Humble's minimum; Jazzy's releases (ros2_control 4.x)
# are all later.

failures = []


def fail(message):
    failures.append(message)


def package_files(src):
    """Every package.xml of the source tree, as colcon would see it (no build trees)."""
    found = []
    for folder, dirs, files in os.walk(src):
        if folder == src:
            dirs[:] = [d for d in dirs if d != "build"]
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        if "COLCON_IGNORE" in files:
            dirs[:] = []
        elif "package.xml" in files:
            found.append(os.path.join(folder, "package.xml"))
    return found


def readme_block(text):
    """The indented code block holding the rosdep install command, one command a line."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("    rosdep install")), None)
    if start is None:
        return []
    while start > 0 and lines[start - 1].startswith("    "):
        start -= 1
    block = []
    for line in lines[start:]:
        if not line.startswith("    "):
            break
        if block and block[-1].endswith("\\"):
            block[-1] = block[-1][:-1] + " " + line.strip()
        else:
            block.append(line.strip())
    return [re.sub(r"\s+#.*$", "", line) for line in block]


def main(src):
    src = os.path.abspath(src)
    ours = {}
    depends = []
    for path in package_files(src):
        root = ET.parse(path).getroot()
        ours[root.findtext("name")] = os.path.relpath(os.path.dirname(path), src)
        for element in root:
            if element.tag.endswith("depend"):
                depends.append((os.path.relpath(path, src), element))

    used = set()
    for path, element in depends:
        key = element.text.strip()
        if key in ours:
            continue
        if key not in KEYS:
            fail(f"{path}: <{element.tag}>{key}: no row in KEYS; check how rosdep resolves it on Humble and"
                 " Jazzy (rosdistro's rosdep/*.yaml, humble/ and jazzy/distribution.yaml) and add one")
            continue
        used.add(key)
        how, extra = KEYS[key]
        want = extra if how == RELEASED else None
        if element.get("version_gte") != want:
            fail(f"{path}: <{element.tag}>{key} has version_gte={element.get('version_gte')}, KEYS says {want}")
        if (how == JAZZY) != (element.get("condition") == JAZZY_CONDITION):
            fail(f"{path}: <{element.tag}>{key} has condition={element.get('condition')}, KEYS says {how}")
    for key in sorted(set(KEYS) - used):
        fail(f"KEYS row {key} names a key no package.xml has any more: remove it")

    with open(os.path.join(src, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    block = readme_block(readme)
    install = next((i for i, line in enumerate(block) if line.startswith("rosdep install")), None)
    if install is None:
        fail("the README has no code block with rosdep install")
        return
    before = " ;; ".join(block[:install])
    for step in ("sudo rosdep init", "rosdep update"):
        if step not in before:
            fail(f"the README's rosdep block does not run '{step}' before rosdep install")
    words = block[install].split()
    skipped = {words[i + 1] for i, w in enumerate(words[:-1]) if w == "--skip-keys"}
    apt = {key: deb for key, (how, deb) in KEYS.items() if how == APT and key in used}
    if skipped != set(apt):
        fail(f"rosdep install skips {sorted(skipped)}, the keys without a rosdep rule are {sorted(apt)}")
    apt_lines = [line.split() for line in block[:install] if line.startswith("sudo apt-get install")]
    for key, deb in apt.items():
        if not any(deb in line for line in apt_lines):
            fail(f"the README installs no {deb} (for the key {key}) before rosdep install")
    # rosdep, like colcon, finds no package inside a package: it must be given every package's folder.
    paths = words[words.index("--from-paths") + 1:] if "--from-paths" in words else []
    folders = {os.path.normpath(p.removeprefix("src/nq").lstrip("/") or ".") for p in paths if not p.startswith("-")}
    if folders != set(ours.values()):
        fail(f"rosdep install is given {sorted(folders)}, the packages are in {sorted(ours.values())}")
    # The versions the package.xml files require are the ones the README names.
    for key, (how, version) in KEYS.items():
        if how == RELEASED and version and version not in readme:
            fail(f"the README does not name {key}'s {version}, which its package.xml requires")


if __name__ == "__main__":
    main(sys.argv[1])
    for message in failures:
        print(f"FAIL: {message}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print("rosdep keys test passed")
