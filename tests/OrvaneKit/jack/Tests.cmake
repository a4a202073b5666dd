# The kit MIDI input on a real JACK server the test starts itself (label jack). Uses the host
# tests' private-server helper, built where the application host is.
if(TARGET mirelume_apphost AND TARGET mirelume_plugin AND TARGET orvane_kit)
  add_executable(kit_jack_midi_tests ${CMAKE_CURRENT_LIST_DIR}/JackMidiInput_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(kit_jack_midi_tests PRIVATE mirelume_jackmidi orvane_kit orvane_engine
    mirelume_jack_testing GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(kit_jack_midi_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  gtest_discover_tests(kit_jack_midi_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS jack TIMEOUT 60 RESOURCE_LOCK jack)
endif()
