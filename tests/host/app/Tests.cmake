# The standalone application host: settings file, device and port handling, the callback.
if(TARGET mirelume_apphost)
  mirelume_test_suite(apphost_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_apphost mirelume_audio_fakes)
  mirelume_fuzz_target(settings_ini SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/settings_ini_fuzz.cpp
                       LINK mirelume_apphost)
endif()
