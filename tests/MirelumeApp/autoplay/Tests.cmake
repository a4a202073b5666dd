# The auto-player views' models (no Qt, no display).
if(TARGET mirelume_editor_model)
  mirelume_test_suite(autoplay_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_editor_model)
endif()

# The views on Qt's offscreen platform under a real facade and engine (label gui).
# (the kit's test support is defined by a later Tests.cmake; linking names it before it exists)
if(TARGET mirelume_autoplay)
  file(GLOB _autoplay_view_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/views/*_test.cpp)
  add_executable(autoplay_view_tests ${_autoplay_view_tests}
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  mirelume_private_user_folders(autoplay_view_tests KEEP_CACHE)
  target_link_libraries(autoplay_view_tests PRIVATE mirelume_autoplay mirelume_kit_testing GTest::gtest GTest::gtest_main
                        mirelume_options)
  target_include_directories(autoplay_view_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  gtest_discover_tests(autoplay_view_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

# The content's and the panel's models over a driver on the recording fake, where the engine calls
# and their order are the facts under test.
if(TARGET mirelume_editor_model_core AND TARGET flat_recorder)
  mirelume_test_suite(autoplay_recorded_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/recorded
    LINK mirelume_editor_model_core flat_recorder EXTRA ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  if(TARGET autoplay_recorded_tests)
    set_target_properties(autoplay_recorded_tests PROPERTIES MIRELUME_FLAT_ENGINE flat_recorder)
    target_include_directories(autoplay_recorded_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain
                                                               ${PROJECT_SOURCE_DIR}/tests/OrvaneKit/support)
  endif()
endif()

# The views over a real facade over the real plug-in object (the flat plug-in port), offscreen.
if(TARGET mirelume_autoplay AND TARGET mirelume_editor_plugin_port)
  add_executable(autoplay_plugin_tests ${CMAKE_CURRENT_LIST_DIR}/plugin/AutoPlayOnPlugin_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp)
  target_link_libraries(autoplay_plugin_tests PRIVATE mirelume_autoplay mirelume_editor_plugin_port mirelume_kit_testing
                        GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(autoplay_plugin_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/host
                             ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  gtest_discover_tests(autoplay_plugin_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 120
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
