# The state chunk codec, with hand-built chunks of every shape.
mirelume_test_suite(qvstate_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK qvstate)
