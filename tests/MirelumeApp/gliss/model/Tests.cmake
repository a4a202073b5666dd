# The gliss strip's model without Qt: unit tests over a recording note seam, proof tests over a
# real engine, the main queue on the fake clock.
if(TARGET mirelume_gliss_model)
  mirelume_test_suite(gliss_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_gliss_model mirelume_editor_model)
  if(TARGET gliss_model_tests)
    target_include_directories(gliss_model_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  endif()
endif()
