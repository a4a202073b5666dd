# Export views: the settings model without Qt, and the settings view on Qt's offscreen platform
# (pictures under build/pictures/).
if(TARGET mirelume_export_model)
  mirelume_test_suite(export_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model LINK mirelume_export_model)
endif()
# (the kit's test support is defined by the kit's Tests.cmake, which is read after this one)
if(TARGET mirelume_export_views AND TARGET mirelume_editor)
  file(GLOB _export_view_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(export_view_tests ${_export_view_tests} ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(export_view_tests)
  target_link_libraries(export_view_tests PRIVATE mirelume_export_views mirelume_kit_testing GTest::gtest
                                                  GTest::gtest_main mirelume_options)
  target_include_directories(export_view_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  gtest_discover_tests(export_view_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 60
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

# The export's replay on the real GPU layer (llvmpipe in CI, two rasteriser threads).
if(TARGET mirelume_export_replay)
  set(_gpu_support ${PROJECT_SOURCE_DIR}/tests/platform/gpu/support)
  mirelume_test_suite(export_replay_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/replay LINK mirelume_export_replay
    EXTRA ${_gpu_support}/GpuTestSupport.cpp ${PROJECT_SOURCE_DIR}/tests/support/viz/VizDemoPhrase.cpp)
  if(TARGET export_replay_tests)
    find_package(PNG REQUIRED)
    target_link_libraries(export_replay_tests PRIVATE PNG::PNG)
    find_package(nlohmann_json 3 REQUIRED)
    target_link_libraries(export_replay_tests PRIVATE nlohmann_json::nlohmann_json)
    target_include_directories(export_replay_tests PRIVATE ${_gpu_support} ${PROJECT_SOURCE_DIR}/tests/support/media
                                                           ${PROJECT_SOURCE_DIR}/tests/support/viz)
    target_compile_definitions(export_replay_tests PRIVATE MIRELUME_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_compile_definitions(export_replay_tests PRIVATE MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
    # The canonical take through the whole catalogue runs under the slow label.
    set(_slow_file "${CMAKE_CURRENT_BINARY_DIR}/export_replay_tests_slow.cmake")
    file(GENERATE OUTPUT "${_slow_file}" CONTENT
"foreach(_test IN LISTS export_replay_tests_TESTS)\n  if(_test MATCHES \"^WholeCatalogue/\")\n    set_tests_properties(\"\${_test}\" PROPERTIES LABELS slow)\n  endif()\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_slow_file}")
  endif()
endif()

# A take recorded from the skin picker's record row and exported through the export session, the
# sheet's settings and Qt's save dialog, with real parts: the plug-in object on a thread of the test
# at real-time pace, the visualizer host core and the replay on the GPU layer (llvmpipe), the
# views on Qt's offscreen platform; the video checked with ffprobe and decoded. Reveal runs
# against a private session bus (dbus-daemon).
if(TARGET mirelume_export_views AND TARGET mirelume_export_replay AND TARGET mirelume_viz_host
   AND TARGET mirelume_plugin)
  find_package(nlohmann_json 3 REQUIRED)
  add_executable(export_road_tests ${CMAKE_CURRENT_LIST_DIR}/road/ExportRoad_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(export_road_tests KEEP_CACHE)
  target_link_libraries(export_road_tests PRIVATE mirelume_export_views mirelume_export_replay mirelume_viz_host
                        mirelume_plugin mirelume_kit_testing nlohmann_json::nlohmann_json GTest::gtest
                        GTest::gtest_main mirelume_options)
  target_include_directories(export_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/host
    ${PROJECT_SOURCE_DIR}/tests/support/media ${PROJECT_SOURCE_DIR}/tests/MirelumeApp/recording
    ${CMAKE_CURRENT_LIST_DIR}/replay)
  gtest_discover_tests(export_road_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 300)
  mirelume_test_environment(export_road_tests QT_QPA_PLATFORM=offscreen LP_NUM_THREADS=2)
endif()
