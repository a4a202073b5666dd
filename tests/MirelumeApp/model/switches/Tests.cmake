# The editor model's developer switches: the readers of their outside text under the fuzzer, and
# one run of the model's tests with the switches set in the process environment itself.
if(TARGET mirelume_editor_model_core)
  mirelume_fuzz_target(ui_script SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/ui_script_fuzz.cpp
    LINK mirelume_editor_model_core)
endif()
if(TARGET editor_model_tests)
  add_test(NAME editor_model_process_switches
    COMMAND editor_model_tests --gtest_filter=ProcessSwitches.*)
  set_tests_properties(editor_model_process_switches PROPERTIES ENVIRONMENT
    "QV_TEST_PROCESS_SWITCHES=1;QV_VIZ_SOAK=3;QV_VIZ_SOAK_INTERVAL=0.25;QV_UI_SCRIPT=;QV_VIZ_DIAG=true;QV_D4_ROUTE_LOG=1")
endif()
