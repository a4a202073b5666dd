# The editor's state-restore bridge behind the plug-in's registration hook, reached through the
# plug-in's flat functions and by a real plug-in object made as the application host makes it.
if(TARGET mirelume_editor_bridge)
  mirelume_test_suite(editor_bridge_tests DIRS ${CMAKE_CURRENT_LIST_DIR}
    LINK mirelume_editor_bridge mirelume_editor_model
    EXTRA ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp)
  if(TARGET editor_bridge_tests)
    target_include_directories(editor_bridge_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/host)
  endif()
endif()
