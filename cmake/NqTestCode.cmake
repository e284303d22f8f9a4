include_guard(GLOBAL)
# nq_test_code(<target>...): code only the tests run (test programs, their fixtures, the simulated
# controller) compiles, in the sanitized RelWithDebInfo build the test command makes, at -O1 with
# line tables only (-g1): about half the compile time of -O2 -g. The sanitizers check as much at
# -O1 and their reports still name file and line; the library, the driver and the plugins under
# test keep the build type's flags.
function(nq_test_code)
  if(NOT NQ_SANITIZE)
    return()
  endif()
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${target} INTERFACE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
    else()
      target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
    endif()
  endforeach()
endfunction()
