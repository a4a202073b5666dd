# The plug-in framework layer.
mirelume_test_suite(iplug_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK iplug)

# Device MIDI into the application wrapper's inbound rings.
mirelume_fuzz_target(app_midi_rings SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/app_midi_rings_fuzz.cpp LINK iplug)
