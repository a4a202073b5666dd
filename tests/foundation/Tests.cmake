# Foundation services: the main queue, folders, preference suites, identifiers, dates, observables.
set(_foundation_tests ${CMAKE_CURRENT_LIST_DIR})
mirelume_test_suite(foundation_tests DIRS ${_foundation_tests} LINK foundation)

# The second real process of the shared-suite test.
add_executable(foundation_prefs_writer ${_foundation_tests}/helpers/PrefsWriter.cpp)
target_link_libraries(foundation_prefs_writer PRIVATE foundation mirelume_options)
if(TARGET foundation_tests)
  add_dependencies(foundation_tests foundation_prefs_writer)
  target_compile_definitions(foundation_tests PRIVATE
    MIRELUME_PREFS_WRITER="$<TARGET_FILE:foundation_prefs_writer>")
endif()

# The preference suite reads files anyone may have damaged.
mirelume_fuzz_target(prefs_suite SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/prefs_suite_fuzz.cpp LINK foundation)
# Take identifiers are read back from file names anyone may have renamed.
mirelume_fuzz_target(uuid_parse SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/uuid_parse_fuzz.cpp LINK foundation)
