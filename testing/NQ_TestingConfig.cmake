# The simulated controller as the library package's build installs it (component nq_testing):
# target NQ_Testing::nq_testing.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_dependency(PkgConfig)
find_dependency(NQ_Service)
if(NOT TARGET PkgConfig::CJSON)
  pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/NQ_TestingTargets.cmake)
