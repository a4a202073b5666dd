# The visualizer host view on Qt's offscreen platform over a real engine and the real GPU layer
# (llvmpipe in CI); one test starts an X server of its own (Xvfb) and runs itself there.
if(TARGET mirelume_viz_host AND TARGET mirelume_kit_testing)
  add_executable(viz_host_tests ${CMAKE_CURRENT_LIST_DIR}/QvVizHostView_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/VisualizerPickerSheet_test.cpp ${CMAKE_CURRENT_LIST_DIR}/SkinThumbnail_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/VizHostRig.cpp ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(viz_host_tests KEEP_CACHE)
  target_link_libraries(viz_host_tests PRIVATE mirelume_viz_host mirelume_kit_testing GTest::gtest GTest::gtest_main
                        mirelume_options)
  target_include_directories(viz_host_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(viz_host_tests PRIVATE MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
  gtest_discover_tests(viz_host_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 120)
  # llvmpipe renders on two threads, as on the smallest machines the editor runs on.
  mirelume_test_environment(viz_host_tests QT_QPA_PLATFORM=offscreen LP_NUM_THREADS=2)
  add_test(NAME viz_host_process_switches COMMAND viz_host_tests --gtest_filter=HostViewProcess.*)
  set_tests_properties(viz_host_process_switches PROPERTIES LABELS gui ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QV_TEST_PROCESS_SWITCHES=1;QV_D4_STRUM_DRIVE=1;QV_D4_STRUM_LOG=true;QV_VIZ_DIAG=1")
endif()
