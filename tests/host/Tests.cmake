# The plug-in object, driven as the application host drives it.
set(_host_tests ${CMAKE_CURRENT_LIST_DIR})
mirelume_test_suite(host_tests DIRS ${_host_tests} LINK mirelume_plugin EXTRA ${_host_tests}/PluginFixture.cpp)
