# The GPU layer's tests run on the real driver (Mesa's llvmpipe through surfaceless EGL in CI).
# They live in their own program: the platform program globs every platform folder, so it is told
# to leave this one out.
set(_gpu_tests ${CMAKE_CURRENT_LIST_DIR})
if(TARGET platform_tests)
  get_target_property(_platform_sources platform_tests SOURCES)
  list(FILTER _platform_sources EXCLUDE REGEX "^${_gpu_tests}/")
  set_property(TARGET platform_tests PROPERTY SOURCES ${_platform_sources})
endif()

find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GPU_TEST_EGL REQUIRED IMPORTED_TARGET epoxy egl)
mirelume_test_suite(gpu_tests DIRS ${_gpu_tests} LINK gpu PNG::PNG PkgConfig::GPU_TEST_EGL
  EXTRA ${_gpu_tests}/support/GpuTestSupport.cpp)
if(TARGET gpu_tests)
  target_include_directories(gpu_tests PRIVATE ${_gpu_tests}/support)
  target_compile_definitions(gpu_tests PRIVATE MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
endif()
