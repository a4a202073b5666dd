# Journeys: the real program on an X server with a window manager, a JACK server and a keyboard of
# the test's own, driven from outside through every surface a user opens, at two screen sizes, and
# the plug-in's editor in our VST3 test host's window (labels app, jack and gui; alone, as focus and
# the JACK graph race a loaded machine). A picture the screen is compared with and that no view test
# has drawn yet is drawn by running that view test (built with the rest by tools/test).
find_package(X11)
if(TARGET mirelume AND TARGET mirelume_jack_testing AND X11_FOUND AND X11_XTest_FOUND
   AND TARGET MirelumeFX.vst3 AND TARGET panels_tests AND TARGET autoplay_view_tests
   AND TARGET editor_shell_tests AND TARGET editor_services_tests)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  set(_journeys ${CMAKE_CURRENT_LIST_DIR})
  add_executable(journey_plugin_host ${_journeys}/PluginHostMain.cpp)
  target_link_libraries(journey_plugin_host PRIVATE vst3_test_host vst3_view_host_support Threads::Threads
                        mirelume_options)

  add_executable(app_journey_tests ${_journeys}/Journeys_test.cpp ${_journeys}/AppSession.cpp
                 ${_journeys}/XDesktop.cpp ${_journeys}/Pictures.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(app_journey_tests PRIVATE mirelume_jack_testing Qt6::Gui X11::X11
                        X11::Xtst nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(app_journey_tests PRIVATE ${_journeys} ${PROJECT_SOURCE_DIR}/tests/support
                             ${PROJECT_SOURCE_DIR}/tests/host/app/shell ${PROJECT_SOURCE_DIR}/tests/host/app/support)
  target_compile_definitions(
    app_journey_tests PRIVATE MIRELUME_APP_PATH="$<TARGET_FILE:mirelume>"
    MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures"
    MIRELUME_FX_BUNDLE="${CMAKE_BINARY_DIR}/MirelumeFX.vst3"
    JOURNEY_PLUGIN_HOST="$<TARGET_FILE:journey_plugin_host>"
    PANELS_TESTS="$<TARGET_FILE:panels_tests>" AUTOPLAY_VIEW_TESTS="$<TARGET_FILE:autoplay_view_tests>"
    EDITOR_SHELL_TESTS="$<TARGET_FILE:editor_shell_tests>"
    EDITOR_SERVICES_TESTS="$<TARGET_FILE:editor_services_tests>")
  add_dependencies(app_journey_tests mirelume journey_plugin_host MirelumeFX.vst3)
  add_test(NAME app_journey_tests COMMAND app_journey_tests)
  set_tests_properties(app_journey_tests PROPERTIES LABELS "app;jack;gui" TIMEOUT 900 RESOURCE_LOCK jack
                       RUN_SERIAL TRUE)
endif()
