# The editor side against the real plug-in object: the state-restore bridge behind the plug-in's
# registration hook, reached through the flat functions, and the engine facade over the object's
# engine through the flat plug-in port, with the object made as the application host makes it.
if(TARGET mirelume_editor_bridge AND TARGET mirelume_editor_plugin_port)
  mirelume_test_suite(editor_bridge_tests DIRS ${CMAKE_CURRENT_LIST_DIR}
    LINK mirelume_editor_bridge mirelume_editor_plugin_port mirelume_editor_model
    EXTRA ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp)
  if(TARGET editor_bridge_tests)
    target_include_directories(editor_bridge_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/host)
  endif()
endif()

# Restored host state reaches the editor's bridge as untrusted patch bytes.
if(TARGET mirelume_editor_model)
  mirelume_fuzz_target(editor_restore_bridge
    SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/editor_restore_bridge_fuzz.cpp
    LINK mirelume_editor_model)
endif()
