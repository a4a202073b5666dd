# The effect edition's editor pieces over the real effect-edition object (its blocks driven by the
# test as a host would), Qt offscreen; pictures under the build tree's pictures/ folder.
if(TARGET mirelume_fx_editor AND TARGET mirelume_fx_edition AND TARGET mirelume_kit_testing)
  file(GLOB _fx_editor_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(fx_editor_tests ${_fx_editor_tests} ${CMAKE_CURRENT_LIST_DIR}/FXEditorFixture.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp
                 ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(fx_editor_tests KEEP_CACHE)
  target_link_libraries(fx_editor_tests PRIVATE mirelume_fx_editor mirelume_fx_edition mirelume_editor_services
                        mirelume_kit_testing GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(fx_editor_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/host
                             ${PROJECT_SOURCE_DIR}/host/include ${PROJECT_SOURCE_DIR}/engine/qvbrain/include)
  gtest_discover_tests(fx_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 120
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
