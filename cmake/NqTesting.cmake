# Test helpers shared by every folder.
if(NQ_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# nq_add_gtest(<target> SOURCES ... [LIBS ...])
# One executable per folder; every test case runs in its own process, since the
# library's state is process-wide and its threads never stop.
function(nq_add_gtest target)
  if(NOT NQ_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# The installed tree, used from outside the build (a fresh prefix, another directory).
if(NQ_TESTS AND NQ_ROS2_STANDIN)
  set(nq_consumer_flags "")
  if(NQ_SANITIZE)
    set(nq_consumer_flags "-fsanitize=address,undefined")
  elseif(NQ_TSAN)
    set(nq_consumer_flags "-fsanitize=thread")
  endif()
  add_test(NAME Install.PrefixServesPackageBuildsAndTheDriverRunsFromIt
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} "${nq_consumer_flags}")
  set_tests_properties(Install.PrefixServesPackageBuildsAndTheDriverRunsFromIt PROPERTIES TIMEOUT 300)
endif()
if(NQ_TESTS)
  add_test(NAME Ros2Layout.StandInIsExplicitAndColconCommandNamesEveryPackage
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/ros2_layout_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(Ros2Layout.StandInIsExplicitAndColconCommandNamesEveryPackage PROPERTIES TIMEOUT 300)
endif()
# The run command on this build's programs.
if(NQ_TESTS AND NQ_ROS2_STANDIN)
  add_test(NAME Run.FreePortsOrderedStopAndLoudFailures
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/run_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(Run.FreePortsOrderedStopAndLoudFailures PROPERTIES TIMEOUT 300)
endif()
