# Recording a take: the audio writer over a real recording ring fed by a thread of the test (the
# audio thread's part), the telemetry recorder and the session, on the real file system under
# per-user folders of the test's own, the audio checked with libsndfile and ffprobe.
if(TARGET mirelume_recording)
  find_package(nlohmann_json 3 REQUIRED)
  mirelume_test_suite(recording_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_recording nlohmann_json::nlohmann_json
    EXTRA ${PROJECT_SOURCE_DIR}/tests/OrvaneKit/support/KitTestEnvironment.cpp)
  if(TARGET recording_tests)
    target_include_directories(recording_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/media
                                                       ${PROJECT_SOURCE_DIR}/tests/OrvaneKit/recording)
  endif()
endif()
