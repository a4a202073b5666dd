# The tuning model's MIDI map on the kit's MIDI input, fed by a real JACK server the test starts
# itself (label jack). Uses the host tests' private-server helper, built where the application
# host is.
if(TARGET mirelume_editor_model AND TARGET mirelume_apphost AND TARGET mirelume_jackmidi)
  add_executable(tuning_jack_midi_tests ${CMAKE_CURRENT_LIST_DIR}/TuningJackMidi_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(tuning_jack_midi_tests PRIVATE mirelume_editor_model mirelume_jackmidi
    mirelume_jack_testing GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(tuning_jack_midi_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  gtest_discover_tests(tuning_jack_midi_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS jack TIMEOUT 60 RESOURCE_LOCK jack)
endif()
