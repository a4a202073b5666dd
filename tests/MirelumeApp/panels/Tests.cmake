# The sound panels: their plain models without Qt (also run under the sanitizers; the reverb
# model over a real engine), and their views on Qt's offscreen platform under a real facade
# (label gui), hosted by the shared panel fixture in tests/support/panels. Each panel's tests sit in
# its own folder, as its sources do: the views' beside its `model/` and `recorded/` folders.
file(GLOB _panels_model_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/model)
file(GLOB _panels_recorded_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/recorded
     ${CMAKE_CURRENT_LIST_DIR}/*/model/recorded)
if(TARGET mirelume_panels_model)
  mirelume_test_suite(panels_model_tests DIRS ${_panels_model_dirs} LINK mirelume_panels_model orvane_engine)
endif()

if(TARGET mirelume_panels AND TARGET mirelume_kit_testing)
  file(GLOB _panels_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/*_test.cpp)
  add_executable(panels_tests ${_panels_tests} ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp
                              ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  mirelume_private_user_folders(panels_tests KEEP_CACHE)
  target_link_libraries(panels_tests PRIVATE mirelume_kit_testing mirelume_panels mirelume_editor_model GTest::gtest
                                             GTest::gtest_main mirelume_options)
  target_include_directories(panels_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                                                  ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  gtest_discover_tests(panels_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

# The panel models against the recording fake of the flat interface (some behind a real facade),
# where the order of engine calls, their conversions and that a re-read sends nothing are the facts
# under test.
if(TARGET mirelume_panels_model AND TARGET flat_recorder)
  mirelume_test_suite(panels_recorded_tests DIRS ${_panels_recorded_dirs}
                      LINK mirelume_panels_model mirelume_editor_model_core flat_recorder
                      EXTRA ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  if(TARGET panels_recorded_tests)
    set_target_properties(panels_recorded_tests PROPERTIES MIRELUME_FLAT_ENGINE flat_recorder)
    target_include_directories(panels_recorded_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  endif()
endif()
