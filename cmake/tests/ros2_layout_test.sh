#!/usr/bin/env bash
# The top-level build is the library's package alone, ROS 2 findable or not. The README's colcon
# command names every package the driver needs, each a package colcon identifies, and the driver
# depends on each.
# Usage: ros2_layout_test.sh <source dir>
set -euo pipefail
src=$1
work=$(mktemp -d /tmp/nq_layout_XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# An rclcpp that any find_package() would load: the top-level build (the package nq_service)
# never looks for ROS 2, and builds none of the ROS 2 packages.
mkdir -p "$work/fake/share/rclcpp/cmake"
echo 'message(FATAL_ERROR "the top-level build looked for rclcpp")' >"$work/fake/share/rclcpp/cmake/rclcppConfig.cmake"
cmake -S "$src" -B "$work/library" -G Ninja -DNQ_TESTS=OFF -DCMAKE_PREFIX_PATH="$work/fake" >"$work/library.log" 2>&1 ||
  { cat "$work/library.log" >&2; fail "configure with rclcpp findable"; }
# Whole output first: grep -q stops reading early and a pipe would fail on SIGPIPE.
targets=$(cmake --build "$work/library" --target help)
grep -q '^NQ_Service:' <<<"$targets" || fail "library package without libNQ_Service"
grep -q '^nq_driver:\|^nq_hardware:\|^nq_urdf:' <<<"$targets" && fail "the library package builds a ROS 2 package"

# The README's command: the paths after --paths, up to the next option.
command=$(sed -n '/^    colcon build --paths/,/--cmake-args/p' "$src/README.md" | tr -d '\\\n')
[ -n "$command" ] || fail "no colcon command in the README"
read -ra words <<<"$command"
paths=()
for w in "${words[@]:3}"; do
  [[ $w == --* ]] && break
  paths+=("$w")
done

# rosdep is given the same folders: like colcon, it finds no package inside a package.
rosdep=$(sed -n '/^    rosdep install/,/^    colcon build/p' "$src/README.md" | sed '$d' | tr -d '\\\n')
read -ra words <<<"$rosdep"
rosdep_paths=()
after=0
for w in "${words[@]}"; do
  [ "$after" = 1 ] && [[ $w != --* ]] && rosdep_paths+=("$w")
  [[ $w == --from-paths ]] && after=1
done
[ "${rosdep_paths[*]}" = "${paths[*]}" ] || fail "rosdep's paths (${rosdep_paths[*]}) are not colcon's (${paths[*]})"

# colcon itself, from a workspace holding the repository as src/nq, as a ROS 2 user runs it.
mkdir -p "$work/ws/src"
ln -s "$(cd "$src" && pwd)" "$work/ws/src/nq"
listed=$(cd "$work/ws" && colcon list --paths "${paths[@]}") || fail "colcon list with the README's paths"
expected=$'nq_control_msgs\tsrc/nq/nq_control_msgs\t(ros.ament_cmake)
nq_description\tsrc/nq/nq_description\t(ros.ament_cmake)
nq_driver\tsrc/nq/nq_driver\t(ros.ament_cmake)
nq_hardware\tsrc/nq/nq_hardware\t(ros.ament_cmake)
nq_kinematics\tsrc/nq/nq_kinematics\t(ros.ament_cmake)
nq_moveit_config\tsrc/nq/nq_moveit_config\t(ros.ament_cmake)
nq_service\tsrc/nq\t(ros.cmake)
tarvik_nq_ros_interfaces\tsrc/nq/platform/ros2/interfaces/tarvik_nq_ros_interfaces\t(ros.ament_cmake)
tarvik_protocol\tsrc/nq/platform/ros2/interfaces/tarvik_protocol\t(ros.ament_cmake)'
[ "$listed" = "$expected" ] || fail "colcon finds: $listed"
# Build order: the driver after the three packages it depends on, the hardware interface after
# the library.
order=$(cd "$work/ws" && colcon list --topological-order --names-only --paths "${paths[@]}")
position() { grep -nx "$1" <<<"$order" | cut -d: -f1; }
for n in nq_service tarvik_nq_ros_interfaces tarvik_protocol; do
  [ "$(position "$n")" -lt "$(position nq_driver)" ] || fail "build order: $order"
done
[ "$(position nq_service)" -lt "$(position nq_hardware)" ] || fail "build order: $order"
deps=$(cd "$work/ws" && colcon info --paths "${paths[@]}" --packages-select nq_driver)
for n in nq_service tarvik_nq_ros_interfaces tarvik_protocol; do
  grep -q "^ *build: .*\b$n\b" <<<"$deps" || fail "nq_driver does not build-depend on $n"
done
deps=$(cd "$work/ws" && colcon info --paths "${paths[@]}" --packages-select nq_hardware)
grep -q "^ *build: .*\bnq_service\b" <<<"$deps" || fail "nq_hardware does not build-depend on nq_service"
info=$(cd "$work/ws" && colcon info --paths "${paths[@]}" --packages-select nq_description)
grep -q "^ *build: .*\bnq_service\b" <<<"$info" || fail "nq_description does not build-depend on nq_service"
info=$(cd "$work/ws" && colcon info --paths "${paths[@]}" --packages-select nq_moveit_config)
grep -q "^ *build: .*\bnq_service\b" <<<"$info" || fail "nq_moveit_config does not build-depend on nq_service"
info=$(cd "$work/ws" && colcon info --paths "${paths[@]}" --packages-select nq_kinematics)
grep -q "^ *build: .*\bnq_service\b" <<<"$info" || fail "nq_kinematics does not build-depend on nq_service"
# What the README says of a plain colcon build: it finds only this folder's package.
[ "$(cd "$work/ws" && colcon list --names-only)" = nq_service ] || fail "plain colcon list changed: update the README"
echo "layout test passed"
