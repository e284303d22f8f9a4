# colcon gives every package of the README's command the same --cmake-args, among them
# NQ_ROS2_STANDIN and NQ_TESTS, which only the nq_service package has. A package built
# against the installed ROS 2 has no stand-in and no tests of the repository's own: it
# reads them here so that CMake does not report them as unused.
set(NQ_OPTIONS_OF_NQ_SERVICE "${NQ_ROS2_STANDIN}" "${NQ_TESTS}")
