# The gliss strip's model without Qt: unit tests over a recording note seam, proof tests over a
# real engine, the main queue on the fake clock.
if(TARGET mirelume_gliss_model)
  mirelume_test_suite(gliss_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_gliss_model mirelume_editor_model)
  if(TARGET gliss_model_tests)
    target_include_directories(gliss_model_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  endif()
endif()

# The strip's custom-scale save over a driver on the recording fake, where the note tables pushed
# and the engine calls of the velocity switch are the facts under test.
if(TARGET mirelume_gliss_model AND TARGET flat_recorder)
  mirelume_test_suite(gliss_model_recorded_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/recorded
    LINK mirelume_gliss_model mirelume_editor_model_core flat_recorder)
  if(TARGET gliss_model_recorded_tests)
    set_target_properties(gliss_model_recorded_tests PROPERTIES MIRELUME_FLAT_ENGINE flat_recorder)
    target_include_directories(gliss_model_recorded_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  endif()
endif()
