# Test helpers shared by every folder.
include(${CMAKE_CURRENT_LIST_DIR}/NqTestCode.cmake)
if(NQ_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# A row's TIMEOUT only catches a hang: four times and more what the row took on a busy machine
# (8 cores at a load of 45 running 16 rows), and short enough that a hang still ends the test
# command within CI's 90 minutes.

# nq_add_gtest(<target> SOURCES ... [LIBS ...])
# One executable per folder; every test case runs in its own process, since the
# library's state is process-wide and its threads never stop. The longest case (thousands of
# rounds of threads racing) took two minutes on the busy 8 cores.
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
  nq_test_code(${target})
  nq_test_program(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 300 PROPERTIES TIMEOUT 600)
endfunction()

# The installed tree, used from outside the build (a fresh prefix, another directory).
if(NQ_TESTS)
  set(nq_consumer_flags "")
  if(NQ_SANITIZE)
    set(nq_consumer_flags "-fsanitize=address,undefined")
  elseif(NQ_TSAN)
    set(nq_consumer_flags "-fsanitize=thread")
  endif()
  add_test(NAME Install.PrefixServesPackageBuilds
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} "${nq_consumer_flags}")
  set_tests_properties(Install.PrefixServesPackageBuilds PROPERTIES TIMEOUT 300)

  # The examples, built against this build installed into a prefix of their own, each run
  # against the installed simulated controller.
  set(nq_examples_test ${PROJECT_SOURCE_DIR}/examples/tests/examples_test.sh)
  set(nq_examples_work ${CMAKE_BINARY_DIR}/examples)
  add_test(NAME Examples.BuildAgainstTheInstalledPackage
    COMMAND ${nq_examples_test} build ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${nq_examples_work} "${nq_consumer_flags}")
  set_tests_properties(Examples.BuildAgainstTheInstalledPackage PROPERTIES TIMEOUT 900 FIXTURES_SETUP nq_examples)
  file(GLOB nq_examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.cpp ${PROJECT_SOURCE_DIR}/examples/*.c)
  foreach(example ${nq_examples})
    get_filename_component(name ${example} NAME_WE)
    add_test(NAME Examples.${name} COMMAND ${nq_examples_test} run ${nq_examples_work} ${name})
    set_tests_properties(Examples.${name} PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED nq_examples)
  endforeach()
  # The Python examples, on the package installed into the same prefix.
  file(GLOB nq_python_examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/python/*.py)
  foreach(example ${nq_python_examples})
    get_filename_component(name ${example} NAME_WE)
    add_test(NAME Examples.python.${name} COMMAND ${nq_examples_test} run ${nq_examples_work} ${name}.py)
    set_tests_properties(Examples.python.${name} PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED nq_examples)
  endforeach()
endif()
if(NQ_TESTS)
  add_test(NAME Ros2Layout.LibraryPackageAloneAndColconCommandNamesEveryPackage
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/ros2_layout_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(Ros2Layout.LibraryPackageAloneAndColconCommandNamesEveryPackage PROPERTIES TIMEOUT 900)
  # Every dependency key of every package.xml against the table of keys checked on Humble, and the
  # README's rosdep block installing and skipping those rosdep has no rule for.
  add_test(NAME RosdepKeys.EveryKeyResolvesOnHumbleAndJazzy
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/rosdep_keys_test.py ${PROJECT_SOURCE_DIR})
  add_test(NAME InstallDeps.WaitsForThePackageManagersLocks
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/install_deps_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(InstallDeps.WaitsForThePackageManagersLocks PROPERTIES TIMEOUT 600)
  add_test(NAME Build.CloneFolderNamesDecideNothing
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/clone_folder_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(Build.CloneFolderNamesDecideNothing PROPERTIES TIMEOUT 300)
endif()
