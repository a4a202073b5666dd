# Recording a take: the audio writer over a real recording ring fed by a thread of the test (the
# audio thread's part), the telemetry recorder and the session, on the real file system under
# per-user folders of the test's own, the audio checked with libsndfile and ffprobe.
if(TARGET mirelume_recording)
  find_package(nlohmann_json 3 REQUIRED)
  mirelume_test_suite(recording_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_recording nlohmann_json::nlohmann_json
    EXTRA ${PROJECT_SOURCE_DIR}/tests/support/PrivateUserFolders.cpp)
  if(TARGET recording_tests)
    target_include_directories(recording_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/media
                                                       ${PROJECT_SOURCE_DIR}/tests/OrvaneKit/recording)
  endif()
endif()

# The whole road of a take with real parts: the plug-in object rendered by a test thread at real-time
# pace (the host's audio thread, pushing into its real recording ring), the visualizer host core
# drawing the particle cloud on the GPU layer (llvmpipe in CI) and offering its frames, and the
# session recording them; also the same take killed mid-way in a child process.
if(TARGET mirelume_recording AND TARGET mirelume_viz_gpu AND TARGET mirelume_plugin)
  # Real-time pace on llvmpipe, like the visualizer host's tests: label gui (kept out of the
  # sanitizer run).
  file(GLOB _road_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/road/*_test.cpp)
  add_executable(recording_road_tests ${_road_tests} ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(recording_road_tests PRIVATE mirelume_recording mirelume_viz_gpu mirelume_plugin
                        nlohmann_json::nlohmann_json GTest::gtest GTest::gmock GTest::gtest_main mirelume_options)
  target_include_directories(recording_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/host
    ${PROJECT_SOURCE_DIR}/tests/support/media ${CMAKE_CURRENT_LIST_DIR})
  gtest_discover_tests(recording_road_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 240
                       ENVIRONMENT "LP_NUM_THREADS=2")
  # A recorded take exported to MOV and MP4 through the real replay driver.
  if(TARGET mirelume_export_replay)
    target_link_libraries(recording_road_tests PRIVATE mirelume_export_replay)
    target_include_directories(recording_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/gpu/support)
  endif()
endif()
