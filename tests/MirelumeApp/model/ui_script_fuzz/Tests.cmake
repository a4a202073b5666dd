# The editor model's readers of outside text: UI scripts and the soak variables.
if(TARGET mirelume_editor_model_core)
  mirelume_fuzz_target(ui_script SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/ui_script_fuzz.cpp
    LINK mirelume_editor_model_core)
endif()
