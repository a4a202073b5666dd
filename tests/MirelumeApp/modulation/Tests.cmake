# The modulation editor: its rules, traces and pictures without Qt (against the real engine, and
# against the recording fake of the flat interface where the engine calls are the fact under
# test), and its views on Qt's offscreen platform under a real facade and engine (label gui).
if(TARGET mirelume_editor_model)
  mirelume_test_suite(modulation_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model LINK mirelume_editor_model
                      EXTRA ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  if(TARGET modulation_model_tests)
    target_include_directories(modulation_model_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  endif()
endif()
if(TARGET mirelume_editor_model_core AND TARGET flat_recorder)
  mirelume_test_suite(modulation_recorded_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model/recorded
                      LINK mirelume_editor_model_core flat_recorder)
  if(TARGET modulation_recorded_tests)
    set_target_properties(modulation_recorded_tests PROPERTIES MIRELUME_FLAT_ENGINE flat_recorder)
  endif()
endif()
