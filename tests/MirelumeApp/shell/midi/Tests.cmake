# MIDI learn, the MIDI settings view and the settings panel over the real plug-in object of each
# edition (its blocks on an audio thread of the test's own), Qt offscreen, pictures under the build
# tree's pictures/ folder.
if(TARGET mirelume_editor_services AND TARGET mirelume_gesture_testing)
  file(GLOB _midi_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(editor_midi_tests ${_midi_tests} ${PROJECT_SOURCE_DIR}/tests/support/shell/LearnFixture.cpp
                 ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(editor_midi_tests KEEP_CACHE)
  target_link_libraries(editor_midi_tests PRIVATE mirelume_editor_services mirelume_gesture_testing GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(editor_midi_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/host
                             ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  gtest_discover_tests(editor_midi_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 120
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
