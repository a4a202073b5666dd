# MirelumeFX in a real Ardour session (Ardour's Lua interpreter and VST3 scanner, a JACK server of
# the test's own). Label ardour; it runs in the fast set of the plain build and skips itself where
# Ardour is not installed or the module carries a sanitizer runtime.
if(TARGET MirelumeFX.vst3 AND TARGET mirelume_jack_testing)
  set(_ardour_dir ${CMAKE_CURRENT_LIST_DIR})
  add_executable(ardour_session_tests ${_ardour_dir}/ArdourSession_test.cpp)
  target_link_libraries(ardour_session_tests PRIVATE mirelume_jack_testing pffft vst3_test_host GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_compile_definitions(ardour_session_tests PRIVATE
    MIRELUME_VST3_MIRELUME_FX_BUNDLE="${CMAKE_BINARY_DIR}/MirelumeFX.vst3"
    MIRELUME_ARDOUR_SCRIPTS="${_ardour_dir}")
  if(MIRELUME_SANITIZE OR MIRELUME_TSAN OR MIRELUME_FUZZ)
    target_compile_definitions(ardour_session_tests PRIVATE MIRELUME_VST3_SANITIZED_BUNDLES)
  endif()
  add_dependencies(ardour_session_tests MirelumeFX.vst3)
  # Its own JACK server, as the other JACK tests: one at a time.
  gtest_discover_tests(ardour_session_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ardour TIMEOUT 240 RESOURCE_LOCK jack)
endif()
