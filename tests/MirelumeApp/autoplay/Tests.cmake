# The auto-player views' models (no Qt, no display).
if(TARGET mirelume_editor_model)
  mirelume_test_suite(autoplay_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_editor_model)
endif()
