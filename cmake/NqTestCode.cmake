include_guard(GLOBAL)
# nq_test_code(<target>...): code only the tests run (test programs, their fixtures, the simulated
# controller) compiles at -O1 in the sanitized RelWithDebInfo build the test command makes: a third
# less compile time than -O2. The sanitizers check as much at -O1; the library, the driver and the
# plugins under test keep the build type's optimisation.
function(nq_test_code)
  if(NOT NQ_SANITIZE)
    return()
  endif()
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${target} INTERFACE "$<$<CONFIG:RelWithDebInfo>:-O1>")
    else()
      target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1>")
    endif()
  endforeach()
endfunction()

# nq_test_program(<target>): a test program's files compile a few at a time as one unit (CMake's
# unity build). Each test file instantiates the same GoogleTest, rclcpp and MoveIt templates, which
# then compile once per batch instead of once per file: a third to a half of a package's test
# compile time. Names local to a test file must therefore differ from those of the program's other
# files. The code under test compiles file by file, as a user's build does.
function(nq_test_program target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  # A test fixture in a file's anonymous namespace is, in the batch, one in an included file: GCC
  # then warns of the test classes derived from it, which is what a batch is made of.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
