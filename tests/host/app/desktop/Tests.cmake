# The installed application as a user gets it from `cmake --install`: the layout under a fresh
# prefix, no debug information, the program started from elsewhere finding its own data, Ardour's
# scanner on the installed bundle, and the desktop entry and AppStream file validated by Debian's
# own checkers (label install). Not in the sanitizer builds: their modules cannot load into the
# scanner's ordinary process.
if(TARGET mirelume AND TARGET MirelumeFX.vst3 AND TARGET mirelume_icons
   AND NOT (MIRELUME_SANITIZE OR MIRELUME_TSAN OR MIRELUME_FUZZ))
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  set(_prefix ${CMAKE_CURRENT_BINARY_DIR}/installed)
  add_executable(install_tests ${CMAKE_CURRENT_LIST_DIR}/InstalledApplication_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(install_tests PRIVATE orvane_kit Qt6::Gui GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(install_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                             ${PROJECT_SOURCE_DIR}/tests/host/app/shell)
  # AppProcess starts the installed program; the build tree's is the picture to compare with.
  target_compile_definitions(install_tests PRIVATE MIRELUME_APP_PATH="${_prefix}/bin/mirelume"
                             MIRELUME_BUILT_APP_PATH="$<TARGET_FILE:mirelume>"
                             MIRELUME_INSTALL_PREFIX="${_prefix}" MIRELUME_BUILD_DIR="${PROJECT_BINARY_DIR}"
                             MIRELUME_CMAKE="${CMAKE_COMMAND}" MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
  add_dependencies(install_tests mirelume MirelumeFX.vst3 mirelume_icons)
  add_test(NAME install_tests COMMAND install_tests)
  set_tests_properties(install_tests PROPERTIES LABELS "app;install" TIMEOUT 300)
endif()
