# The engine kit. Two programs: kit_tests against the real engine, kit_recorded_tests against the
# recording fake of the flat interface (call order and argument conversions).
set(_kit_tests ${CMAKE_CURRENT_LIST_DIR})
set(_recorder ${PROJECT_SOURCE_DIR}/tests/support/flat_recorder)

mirelume_test_suite(kit_tests DIRS ${_kit_tests} ${_kit_tests}/recording LINK orvane_kit orvane_engine
  EXTRA ${PROJECT_SOURCE_DIR}/tests/support/PrivateUserFolders.cpp)
mirelume_test_suite(kit_recorded_tests DIRS ${_kit_tests}/recorded LINK orvane_kit flat_recorder
  EXTRA ${PROJECT_SOURCE_DIR}/tests/support/PrivateUserFolders.cpp)
foreach(_suite kit_tests kit_recorded_tests)
  if(TARGET ${_suite})
    target_include_directories(${_suite} PRIVATE ${_kit_tests}/support)
  endif()
endforeach()
if(TARGET kit_recorded_tests)
  set_target_properties(kit_recorded_tests PROPERTIES MIRELUME_FLAT_ENGINE flat_recorder)
endif()

# The fake must hold every function of the headers: fails when the generated file is stale.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME flat_recorder_matches_headers
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_flat_recorder.py ${PROJECT_SOURCE_DIR}
      ${_recorder}/FlatRecorderGenerated.cpp --check)
endif()

# The patch document's pinned bytes: golden files, and their published SHA-256 sums.
# The engine's factory reference documents come from its bank library.
if(TARGET kit_tests)
  target_compile_definitions(kit_tests PRIVATE KIT_TEST_DATA_DIR="${_kit_tests}/data"
    KIT_LIBRARY_DIR="${PROJECT_SOURCE_DIR}/OrvaneKit/library")
  target_link_libraries(kit_tests PRIVATE orvane_qvbrain)
  target_include_directories(kit_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain)
endif()
add_test(NAME kit_default_patch_checksums COMMAND sha256sum --check --strict default_patch.sha256
  WORKING_DIRECTORY ${_kit_tests}/data)

# Patch documents come from disk and from users: any bytes through the reader.
mirelume_fuzz_target(patch_document SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/patch_document_fuzz.cpp
  LINK orvane_kit orvane_engine)
# Preference values and preset names are user input too.
mirelume_fuzz_target(custom_scale_prefs SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/custom_scale_prefs_fuzz.cpp
  LINK orvane_kit orvane_engine)
mirelume_fuzz_target(preset_name SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/preset_name_fuzz.cpp
  LINK orvane_kit orvane_engine)
# User preset files as the browser reads them (the store's file layer), and the effect edition's
# input routing stored inside them.
mirelume_fuzz_target(preset_store_file SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/preset_store_file_fuzz.cpp
  LINK orvane_kit orvane_engine)
mirelume_fuzz_target(fx_input_routing SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/fx_input_routing_fuzz.cpp
  LINK orvane_kit orvane_engine)
# Restored host state pushes untrusted patch bytes straight into the engine.
mirelume_fuzz_target(state_restore SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/state_restore_fuzz.cpp
  LINK orvane_kit orvane_engine)

# Take files are kept and shared: any bytes through the telemetry take reader and the clock
# anchor reader.
mirelume_fuzz_target(viz_recording_file SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/viz_recording_file_fuzz.cpp
  LINK orvane_kit orvane_engine)
mirelume_fuzz_target(clock_anchor SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/clock_anchor_fuzz.cpp
  LINK orvane_kit orvane_engine)
