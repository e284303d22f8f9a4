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
