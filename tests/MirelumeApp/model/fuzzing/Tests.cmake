# The editor suite is a file users and other versions write: any JSON through its readers and the
# auto-player seed.
if(TARGET mirelume_editor_model)
  mirelume_fuzz_target(editor_prefs SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/editor_prefs_fuzz.cpp
    LINK mirelume_editor_model)
endif()
