# The standalone application host: settings file, device and port handling, the callback.
if(TARGET mirelume_apphost)
  mirelume_test_suite(apphost_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_apphost mirelume_audio_fakes)
  mirelume_fuzz_target(settings_ini SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/settings_ini_fuzz.cpp
                       LINK mirelume_apphost)

endif()

# Tests on a real JACK server that each test starts for itself (label jack, in the fast set).
if(TARGET mirelume_apphost AND TARGET mirelume_plugin)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
  add_library(mirelume_jack_testing STATIC ${CMAKE_CURRENT_LIST_DIR}/support/JackServer.cpp
              ${CMAKE_CURRENT_LIST_DIR}/support/JackTestClient.cpp)
  target_include_directories(mirelume_jack_testing PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support)
  target_link_libraries(mirelume_jack_testing PUBLIC PkgConfig::JACK PRIVATE mirelume_options)

  file(GLOB _jack_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/jack/*_test.cpp)
  add_executable(apphost_jack_tests ${_jack_tests} ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  # The end-to-end tests run the product's plug-in object; a take is recorded from it.
  target_link_libraries(apphost_jack_tests PRIVATE mirelume_apphost_product mirelume_plugin mirelume_audio_fakes
                        mirelume_jack_testing GTest::gtest GTest::gtest_main mirelume_options)
  if(TARGET mirelume_recording)
    target_link_libraries(apphost_jack_tests PRIVATE mirelume_recording)
  endif()
  target_include_directories(apphost_jack_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR})
  # One JACK test at a time: each runs its own server, and several real-time servers at once on a
  # loaded machine make client requests time out.
  gtest_discover_tests(apphost_jack_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS jack TIMEOUT 60 RESOURCE_LOCK jack)
endif()
