# The state chunk codec, with hand-built chunks of every shape.
mirelume_test_suite(qvstate_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK qvstate)

# The state chunk is outside input: the codec's readers are fuzzed on their own, before the plug-in
# object's reader (which adds its own target) stands on them.
mirelume_fuzz_target(qvstate_chunk SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/qvstate_chunk_fuzz.cpp LINK qvstate)
mirelume_fuzz_target(session_block SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/session_block_fuzz.cpp LINK qvstate)
