# The modulation editor: its rules, traces and pictures without Qt (against the real engine, and
# against the recording fake of the flat interface where the engine calls are the fact under
# test), and its views on Qt's offscreen platform under a real facade and engine (label gui).
if(TARGET mirelume_editor_model)
  mirelume_test_suite(modulation_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model LINK mirelume_editor_model
                      EXTRA ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  if(TARGET modulation_model_tests)
    target_include_directories(modulation_model_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain
                               ${PROJECT_SOURCE_DIR}/tests/MirelumeApp/model)
  endif()
endif()
if(TARGET mirelume_editor_model_core AND TARGET flat_recorder)
  mirelume_test_suite(modulation_recorded_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model/recorded
                      LINK mirelume_editor_model_core flat_recorder)
  if(TARGET modulation_recorded_tests)
    set_target_properties(modulation_recorded_tests PROPERTIES MIRELUME_FLAT_ENGINE flat_recorder)
  endif()
endif()

if(TARGET mirelume_modulation AND TARGET mirelume_kit_testing)
  file(GLOB _modulation_view_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/views/*_test.cpp)
  add_executable(modulation_view_tests ${_modulation_view_tests} ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  target_link_libraries(modulation_view_tests PRIVATE mirelume_modulation mirelume_kit_testing GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(modulation_view_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                             ${PROJECT_SOURCE_DIR}/engine/qvbrain ${CMAKE_CURRENT_LIST_DIR}/views)
  gtest_discover_tests(modulation_view_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

