# The editor model, no Qt and no display: editor_model_tests against the real engine,
# editor_model_recorded_tests against the recording fake where the order of engine calls is the
# fact under test. Both take the fake plug-in behind the model's plug-in port.
if(TARGET mirelume_editor_model)
  set(_fake_plugin ${CMAKE_CURRENT_LIST_DIR}/../../support/model/FakePluginPort.cpp)
  mirelume_test_suite(editor_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_editor_model
    mirelume_recording EXTRA ${_fake_plugin})
  mirelume_test_suite(editor_model_recorded_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/recorded
    LINK mirelume_editor_model_core flat_recorder EXTRA ${_fake_plugin})
  # The fake takes the host parameter table (a header of constants) without linking the engine.
  if(TARGET editor_model_recorded_tests)
    set_target_properties(editor_model_recorded_tests PROPERTIES MIRELUME_FLAT_ENGINE flat_recorder)
  endif()
  foreach(_t editor_model_tests editor_model_recorded_tests)
    if(TARGET ${_t})
      # The model stores presets, preferences and takes under the user's folders.
      mirelume_private_user_folders(${_t})
      target_include_directories(${_t} PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain
                                               ${PROJECT_SOURCE_DIR}/tests/OrvaneKit/support)
    endif()
  endforeach()
endif()

# The plug-in port over the real plug-in object, made as the application host makes it.
if(TARGET mirelume_editor_plugin_port)
  mirelume_test_suite(editor_plugin_port_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/plugin_port
    LINK mirelume_editor_plugin_port mirelume_editor_model
    EXTRA ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp ${_fake_plugin})
  if(TARGET editor_plugin_port_tests)
    target_include_directories(editor_plugin_port_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/host
                                                              ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  endif()
endif()

# Outside text the model reads, under the fuzzer: the editor suite (a file users and other versions
# write: any JSON through its readers and the auto-player seed) and the UI script.
if(TARGET mirelume_editor_model)
  mirelume_fuzz_target(editor_prefs SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/editor_prefs_fuzz.cpp
    LINK mirelume_editor_model)
  mirelume_fuzz_target(ui_script SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/ui_script_fuzz.cpp
    LINK mirelume_editor_model_core)
endif()

# One run of the model's tests with the developer switches set in the process environment itself
# (the switches are read once per process).
if(TARGET editor_model_tests)
  add_test(NAME editor_model_process_switches
    COMMAND editor_model_tests --gtest_filter=ProcessSwitches.*)
  set_tests_properties(editor_model_process_switches PROPERTIES ENVIRONMENT
    "QV_TEST_PROCESS_SWITCHES=1;QV_VIZ_SOAK=3;QV_VIZ_SOAK_INTERVAL=0.25;QV_UI_SCRIPT=;QV_VIZ_DIAG=true;QV_D4_ROUTE_LOG=1")
endif()
