# What every ROS 2 package of this repository shares when colcon builds it against an installed
# ROS 2 Humble: the language level, the warnings, an optimised build unless one is named, the
# sanitizers the test command asks for, and what the package's tests need (GoogleTest, the
# simulated controller, a ROS domain of their own). Included right after the package's project().
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# colcon names no build type unless told: without this the packages would compile unoptimised.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
add_compile_options(-Wall -Wextra)
include(GNUInstallDirs)

option(NQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(NQ_TSAN "Build with ThreadSanitizer" OFF)
if(NQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The sanitized build is the tests' build: line tables (-g1) are all a report reads, and the
  # code is the same as with -g, whose variable descriptions cost a fifth of the compile time.
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
elseif(NQ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# colcon gives every package the same --cmake-args; NQ_TESTS and NQ_BENCH are the nq_service
# package's own switches. Read here so that CMake does not call them unused.
set(NQ_SWITCHES_OF_NQ_SERVICE "${NQ_TESTS}" "${NQ_BENCH}")
# The interface packages' Python generator reads PYTHON_EXECUTABLE, which the test command names.
set(NQ_PYTHON_OF_THE_INTERFACE_PACKAGES "${PYTHON_EXECUTABLE}")

set(NQ_REPOSITORY_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
include(${CMAKE_CURRENT_LIST_DIR}/NqTestCode.cmake)
find_package(ament_cmake REQUIRED)
find_package(Threads REQUIRED)
find_package(NQ_Service 4 REQUIRED)

# BUILD_TESTING is ament's switch (on unless -DBUILD_TESTING=OFF).
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The simulated controller: the one the library package's build installs beside the library
  # where it was asked to (component nq_testing: the test command does), so that it is compiled
  # once; otherwise built from the repository's sources beside the package, and only for the
  # packages whose tests link it.
  find_package(NQ_Testing QUIET CONFIG)
  if(TARGET NQ_Testing::nq_testing)
    add_library(nq_testing ALIAS NQ_Testing::nq_testing)
  else()
    include(${NQ_REPOSITORY_ROOT}/testing/nq_testing.cmake)
    set_target_properties(nq_testing PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  add_library(nq_ros_test_main STATIC ${NQ_REPOSITORY_ROOT}/testing/ros/ros_test_main.cpp
    ${NQ_REPOSITORY_ROOT}/testing/ros/ros_domain.cpp)
  target_include_directories(nq_ros_test_main PUBLIC ${NQ_REPOSITORY_ROOT}/testing/ros)
  target_link_libraries(nq_ros_test_main PUBLIC GTest::gmock GTest::gtest)
  nq_test_code(nq_ros_test_main)
endif()

# nq_ros_gtest(<target> SOURCES ... [LIBS ...] [TIMEOUT seconds])
# Every test case runs in its own process, in a ROS domain no other test process holds, so
# cases run side by side without seeing each other's nodes.
function(nq_ros_gtest target)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} nq_ros_test_main Threads::Threads)
  nq_test_code(${target})
  nq_test_program(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# nq_launch_rows(<name> <pytest file> [TIMEOUT seconds] [ENVIRONMENT name=value ...])
# Rows that run real `ros2 launch` and `ros2` commands (testing/ros/launch_rows.py), each in a ROS domain of
# its own, against the simulated controller the library package installs; the sanitizers' runtimes go before
# the ROS 2 programs that load a sanitized plugin of ours.
function(nq_launch_rows name file)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(preload "")
  if(NQ_SANITIZE)
    foreach(runtime libasan.so libubsan.so)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND preload ${path})
    endforeach()
    list(JOIN preload ":" preload)
  endif()
  get_filename_component(nq_service_prefix ${NQ_Service_DIR}/../../.. ABSOLUTE)
  set(simulator ${nq_service_prefix}/bin/sim_controller)
  add_test(NAME ${name} COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider ${file})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "NQ_SIM_CONTROLLER=${simulator};NQ_SANITIZER_PRELOAD=${preload};PYTHONDONTWRITEBYTECODE=1;${ARG_ENVIRONMENT}"
    ENVIRONMENT_MODIFICATION "PYTHONPATH=path_list_prepend:${NQ_REPOSITORY_ROOT}/testing/ros")
endfunction()
