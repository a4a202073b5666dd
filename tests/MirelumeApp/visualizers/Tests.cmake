# The visualizers' model: frame records and the renderers' CPU planners, no Qt, no GPU.
if(TARGET mirelume_editor_model)
  mirelume_test_suite(viz_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_editor_model orvane_engine)
endif()
