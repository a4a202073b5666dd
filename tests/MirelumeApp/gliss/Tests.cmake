# The gliss strip's widgets on Qt's offscreen platform (label gui) over a real engine and driver,
# and the whole strip under a real facade through the gesture fixture.
# (The kit's test support and the gesture fixture are defined by later Tests.cmake files; they are
# linked by name.)
if(TARGET mirelume_gliss)
  file(GLOB _gliss_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(gliss_tests ${_gliss_tests} ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(gliss_tests KEEP_CACHE)
  target_link_libraries(gliss_tests PRIVATE mirelume_kit_testing mirelume_gesture_testing mirelume_gliss mirelume_editor_model GTest::gtest
                                            GTest::gtest_main mirelume_options)
  target_include_directories(gliss_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  gtest_discover_tests(gliss_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
