# The modulation editor over the real plug-in object of each edition (its blocks on an audio thread of the
# test's own), through the MIDI tests' learn fixture.
if(TARGET mirelume_editor_services AND TARGET mirelume_gesture_testing)
  add_executable(modulation_plugin_tests ${CMAKE_CURRENT_LIST_DIR}/ModOnPlugin_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/shell/LearnFixture.cpp ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(modulation_plugin_tests PRIVATE mirelume_editor_services mirelume_gesture_testing GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(modulation_plugin_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/host)
  gtest_discover_tests(modulation_plugin_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 120
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
