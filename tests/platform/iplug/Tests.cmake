# The plug-in framework layer.
mirelume_test_suite(iplug_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK iplug)
