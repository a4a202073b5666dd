# The application: its command line, the main window and menus over the product's plug-in object
# (offscreen Qt), and the real `mirelume` program started as a user would (label app).
if(TARGET mirelume AND TARGET mirelume_appshell)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB _app_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(app_tests ${_app_tests} ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp
                           ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(app_tests PRIVATE mirelume_appshell mirelume_apphost_product mirelume_plugin mirelume_audio_fakes Qt6::Test GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(app_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR}
                             ${PROJECT_SOURCE_DIR}/tests/host/app)
  target_compile_definitions(app_tests PRIVATE MIRELUME_APP_PATH="$<TARGET_FILE:mirelume>"
                             MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
  add_dependencies(app_tests mirelume)
  # The tests wait for the program's lines with their own, longer bound on a loaded machine; the
  # ctest limit only stops one that hangs.
  gtest_discover_tests(app_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS app TIMEOUT 240
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

# The real program on a JACK server of the test's own (labels app and jack, one at a time).
if(TARGET mirelume AND TARGET mirelume_jack_testing)
  add_executable(app_jack_tests ${CMAKE_CURRENT_LIST_DIR}/jack/AppOnJack_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(app_jack_tests PRIVATE mirelume_apphost mirelume_jack_testing GTest::gtest GTest::gtest_main
                        mirelume_options)
  target_include_directories(app_jack_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR}
                             ${PROJECT_SOURCE_DIR}/tests/host/app/support)
  target_compile_definitions(app_jack_tests PRIVATE MIRELUME_APP_PATH="$<TARGET_FILE:mirelume>")
  add_dependencies(app_jack_tests mirelume)
  # One CTest test for the program, so it can carry both labels (the discovered tests' properties
  # cannot hold a list).
  add_test(NAME app_jack_tests COMMAND app_jack_tests)
  set_tests_properties(app_jack_tests PROPERTIES LABELS "app;jack" TIMEOUT 600 RESOURCE_LOCK jack)
endif()

# The real program on an X server of the test's own (Xvfb, x11-utils; label gui).
if(TARGET mirelume)
  add_executable(app_gui_tests ${CMAKE_CURRENT_LIST_DIR}/gui/AppUnderXvfb_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(app_gui_tests PRIVATE GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(app_gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(app_gui_tests PRIVATE MIRELUME_APP_PATH="$<TARGET_FILE:mirelume>")
  add_dependencies(app_gui_tests mirelume)
  add_test(NAME app_gui_tests COMMAND app_gui_tests)
  # Window focus and key delivery on the X server race a loaded machine: run alone.
  set_tests_properties(app_gui_tests PROPERTIES LABELS "app;gui" TIMEOUT 120 RUN_SERIAL TRUE)
endif()

# The real program on a JACK server and an X server of the test's own, the JACK server killed and
# restarted under it (labels app, jack and gui; alone, as both the graph and the focus race a
# loaded machine).
if(TARGET mirelume AND TARGET mirelume_jack_testing)
  add_executable(app_jack_gui_tests ${CMAKE_CURRENT_LIST_DIR}/jackgui/AppOnJackUnderXvfb_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(app_jack_gui_tests PRIVATE mirelume_apphost mirelume_jack_testing GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(app_jack_gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR}
                             ${PROJECT_SOURCE_DIR}/tests/host/app/support)
  target_compile_definitions(app_jack_gui_tests PRIVATE MIRELUME_APP_PATH="$<TARGET_FILE:mirelume>")
  add_dependencies(app_jack_gui_tests mirelume)
  add_test(NAME app_jack_gui_tests COMMAND app_jack_gui_tests)
  set_tests_properties(app_jack_gui_tests PROPERTIES LABELS "app;jack;gui" TIMEOUT 180 RESOURCE_LOCK jack
                       RUN_SERIAL TRUE)
endif()
