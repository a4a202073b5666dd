# The auto-player views' models (no Qt, no display).
if(TARGET mirelume_editor_model)
  mirelume_test_suite(autoplay_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_editor_model)
endif()

# The views on Qt's offscreen platform under a real facade and engine (label gui).
# (the kit's test support is defined by a later Tests.cmake; linking names it before it exists)
if(TARGET mirelume_autoplay)
  add_executable(autoplay_view_tests ${CMAKE_CURRENT_LIST_DIR}/views/AutoPlayViews_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  mirelume_private_user_folders(autoplay_view_tests)
  target_link_libraries(autoplay_view_tests PRIVATE mirelume_autoplay mirelume_kit_testing GTest::gtest GTest::gtest_main
                        mirelume_options)
  target_include_directories(autoplay_view_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  gtest_discover_tests(autoplay_view_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
