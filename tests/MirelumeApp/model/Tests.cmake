# The editor model, no Qt and no display: editor_model_tests against the real engine,
# editor_model_recorded_tests against the recording fake where the order of engine calls is the
# fact under test.
if(TARGET mirelume_editor_model)
  mirelume_test_suite(editor_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_editor_model)
  mirelume_test_suite(editor_model_recorded_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/recorded
    LINK mirelume_editor_model_core flat_recorder)
endif()
