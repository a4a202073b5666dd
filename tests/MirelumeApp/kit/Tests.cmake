# The control kit: its plain models without Qt (also run under the sanitizers), and its widgets on
# Qt's offscreen platform (label gui: no display needed, but kept out of the sanitizer run).
if(TARGET mirelume_kit_model)
  mirelume_test_suite(widget_kit_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model LINK mirelume_kit_model)
endif()

if(TARGET mirelume_editor)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB _kit_support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/kit/*.cpp)
  add_library(mirelume_kit_testing STATIC ${_kit_support})
  target_include_directories(mirelume_kit_testing PUBLIC ${PROJECT_SOURCE_DIR}/tests/support/kit)
  target_link_libraries(mirelume_kit_testing PUBLIC mirelume_editor Qt6::Test GTest::gtest PRIVATE mirelume_options)
  target_compile_definitions(mirelume_kit_testing PRIVATE MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")

  file(GLOB _kit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(widget_kit_tests ${_kit_tests} ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(widget_kit_tests)
  target_link_libraries(widget_kit_tests PRIVATE mirelume_kit_testing mirelume_editor_model GTest::gtest
                                                 GTest::gtest_main mirelume_options)
  target_include_directories(widget_kit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                                                      ${PROJECT_SOURCE_DIR}/engine/qvbrain)
  gtest_discover_tests(widget_kit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
