# The editor's shell on Qt's offscreen platform: the view controller over a real engine, the fake
# plug-in and its fake editor delegate, the root view, its stand-ins and the visualizer host in the
# hero (the real GPU layer, llvmpipe in CI), with pictures under the
# build tree's pictures/ folder (label gui: no display needed, but kept out of the sanitizer run).
if(TARGET mirelume_editor_shell AND TARGET mirelume_kit_testing)
  # The gesture fixture for widget tests: a control under a real facade, host calls and route
  # lines recorded in order (tests/support/shell).
  add_library(mirelume_gesture_testing STATIC ${PROJECT_SOURCE_DIR}/tests/support/shell/GestureFixture.cpp
              ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp
              ${PROJECT_SOURCE_DIR}/tests/support/model/FakeEditorDelegate.cpp)
  target_include_directories(mirelume_gesture_testing PUBLIC ${PROJECT_SOURCE_DIR}/tests/support
                             PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  target_link_libraries(mirelume_gesture_testing PUBLIC mirelume_kit_testing mirelume_editor mirelume_editor_model
                        PRIVATE mirelume_options)

  file(GLOB _shell_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  # The visualizer host's test rig: a writer thread playing the demo phrase into an analysis ring.
  add_executable(editor_shell_tests ${_shell_tests} ${PROJECT_SOURCE_DIR}/tests/MirelumeApp/vizhost/VizHostRig.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(editor_shell_tests KEEP_CACHE)
  target_link_libraries(editor_shell_tests PRIVATE mirelume_editor_shell mirelume_gesture_testing GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(editor_shell_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/engine/qvbrain
                             ${PROJECT_SOURCE_DIR}/tests/MirelumeApp/vizhost)
  target_compile_definitions(editor_shell_tests PRIVATE MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
  gtest_discover_tests(editor_shell_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60)
  # llvmpipe renders on two threads, as on the smallest machines the editor runs on.
  mirelume_test_environment(editor_shell_tests QT_QPA_PLATFORM=offscreen LP_NUM_THREADS=2)
endif()

# The shell behind the real plug-in object's editor hook (the object made as the application host
# makes it), the gliss strip played through it (its pitch measured with the app tests' helper), and
# a take recorded and exported through its record chip's sheet (the video checked with ffprobe).
if(TARGET mirelume_editor_services AND TARGET mirelume_kit_testing)
  add_executable(editor_services_tests ${CMAKE_CURRENT_LIST_DIR}/services/EditorOnPlugin_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/services/GlissOnPlugin_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/services/GlissSettingsOnPlugin_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/services/ExportOnPlugin_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/services/BenchOnEditor_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/services/StudioControlsOnPlugin_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(editor_services_tests KEEP_CACHE)
  target_link_libraries(editor_services_tests PRIVATE mirelume_editor_services mirelume_kit_testing GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(editor_services_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/host
                             ${PROJECT_SOURCE_DIR}/tests/host/app/support ${PROJECT_SOURCE_DIR}/tests/support/media)
  gtest_discover_tests(editor_services_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  # The vocal tract skin chosen by the environment, which the editor reads once per process.
  add_test(NAME editor_services_vocal_tract
           COMMAND editor_services_tests --gtest_filter=EditorOnPlugin.TheVocalTractSkin*)
  set_tests_properties(editor_services_vocal_tract PROPERTIES LABELS gui TIMEOUT 120
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_VIZ_SKIN=vocalTract")
  # The Signal Bench chosen by the environment.
  add_test(NAME editor_services_signal_bench COMMAND editor_services_tests --gtest_filter=BenchOnEditor.*)
  set_tests_properties(editor_services_signal_bench PROPERTIES LABELS gui TIMEOUT 240
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_VIZ_SKIN=signalBench")
endif()
