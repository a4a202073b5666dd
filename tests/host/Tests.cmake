# The plug-in object, driven as the application host drives it.
set(_host_tests ${CMAKE_CURRENT_LIST_DIR})
mirelume_test_suite(host_tests DIRS ${_host_tests} LINK mirelume_plugin EXTRA ${_host_tests}/PluginFixture.cpp)
# The sung voices' live-object counters, to show which thread makes and frees them.
target_include_directories(host_tests PRIVATE ${PROJECT_SOURCE_DIR}/vocalith_ffi)

# Everything that reaches the object's audio side from outside, as a script.
mirelume_fuzz_target(plugin_midi_io SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/plugin_midi_io_fuzz.cpp
  LINK mirelume_plugin)
# The whole state reader of the plug-in object, with a stand-in editor side registered.
mirelume_fuzz_target(state_chunk SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/state_chunk_fuzz.cpp
  LINK mirelume_plugin)
