# The editor model, no Qt and no display: editor_model_tests against the real engine,
# editor_model_recorded_tests against the recording fake where the order of engine calls is the
# fact under test. Both take the fake plug-in behind the model's plug-in port.
if(TARGET mirelume_editor_model)
  set(_fake_plugin ${CMAKE_CURRENT_LIST_DIR}/../../support/model/FakePluginPort.cpp)
  mirelume_test_suite(editor_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_editor_model
    EXTRA ${_fake_plugin})
  mirelume_test_suite(editor_model_recorded_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/recorded
    LINK mirelume_editor_model_core flat_recorder EXTRA ${_fake_plugin})
  # The fake takes the host parameter table (a header of constants) without linking the engine.
  foreach(_t editor_model_tests editor_model_recorded_tests)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain)
    endif()
  endforeach()
endif()

# The plug-in port over the real plug-in object, made as the application host makes it.
if(TARGET mirelume_editor_plugin_port)
  mirelume_test_suite(editor_plugin_port_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/plugin_port
    LINK mirelume_editor_plugin_port mirelume_editor_model
    EXTRA ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp ${_fake_plugin})
  if(TARGET editor_plugin_port_tests)
    target_include_directories(editor_plugin_port_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/host)
  endif()
endif()
