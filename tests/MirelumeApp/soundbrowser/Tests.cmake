# The sound browser on Qt's offscreen platform: the cards, the sheet and the preset browser in a
# 380 × 560 window over a real kit engine, the real patch, a real preset store in a temporary folder
# and the real favourites store, with pictures under the build tree's pictures/ folder (label gui).
if(TARGET mirelume_sound_browser AND TARGET mirelume_kit_testing)
  file(GLOB _browser_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(sound_browser_tests ${_browser_tests} ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(sound_browser_tests)
  target_link_libraries(sound_browser_tests PRIVATE mirelume_sound_browser mirelume_kit_testing GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(sound_browser_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  gtest_discover_tests(sound_browser_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
