# The simulated controller as a static library (target nq_testing), for the repository's own
# build and for the ROS 2 packages' tests, which build it from these sources beside them.
if(NOT TARGET PkgConfig::CJSON)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
endif()
find_package(Threads REQUIRED)
file(GLOB NQ_TESTING_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER NQ_TESTING_SOURCES EXCLUDE REGEX "/main_[^/]*\\.cpp$")
add_library(nq_testing STATIC ${NQ_TESTING_SOURCES})
target_include_directories(nq_testing PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}>)
target_link_libraries(nq_testing PUBLIC PkgConfig::CJSON Threads::Threads)
# The simulated arm computes with the library's own kinematics: its static archive in the
# library's build (a program with the simulator needs no library beside it), the installed
# library elsewhere.
if(TARGET nq_service_static)
  target_link_libraries(nq_testing PUBLIC $<BUILD_INTERFACE:nq_service_static>
    $<INSTALL_INTERFACE:NQ_Service::NQ_Service>)
else()
  if(NOT TARGET NQ_Service::NQ_Service)
    find_package(NQ_Service REQUIRED CONFIG)
  endif()
  target_link_libraries(nq_testing PUBLIC NQ_Service::NQ_Service)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/NqTestCode.cmake)
nq_test_code(nq_testing)
