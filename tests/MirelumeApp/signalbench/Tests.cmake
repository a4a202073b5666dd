# The Signal Bench's model without a display: its logs, meters, smoothers and self-measurement fed
# by hand and on fake clocks (also run under the sanitizers), and the MIDI texts and meters over
# records and scope windows of the real plug-in object, made as the application host makes it.
if(TARGET mirelume_signalbench_model)
  mirelume_test_suite(signalbench_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model LINK mirelume_signalbench_model)
endif()
if(TARGET mirelume_signalbench_model AND TARGET mirelume_editor_plugin_port)
  mirelume_test_suite(signalbench_plugin_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/plugin
    LINK mirelume_signalbench_model mirelume_editor_plugin_port mirelume_plugin
    EXTRA ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp)
  if(TARGET signalbench_plugin_tests)
    target_include_directories(signalbench_plugin_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/host)
  endif()
endif()
# The poller over the recording fake of the engine's flat interface, where the order of engine and
# source calls and crafted engine answers are the facts under test.
if(TARGET mirelume_signalbench_model AND TARGET flat_recorder)
  mirelume_test_suite(signalbench_recorded_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model/recorded
                      LINK mirelume_signalbench_model flat_recorder)
  if(TARGET signalbench_recorded_tests)
    set_target_properties(signalbench_recorded_tests PROPERTIES MIRELUME_FLAT_ENGINE flat_recorder)
  endif()
endif()
# The sources made from a real facade over a real engine, with the fake plug-in behind its port.
if(TARGET mirelume_signalbench_model)
  mirelume_test_suite(signalbench_sources_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/model/sources LINK mirelume_signalbench_model
                      EXTRA ${PROJECT_SOURCE_DIR}/tests/support/model/FakePluginPort.cpp)
  if(TARGET signalbench_sources_tests)
    target_include_directories(signalbench_sources_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/qvbrain
                               ${PROJECT_SOURCE_DIR}/tests/MirelumeApp/model)
  endif()
endif()

# The bench's drawing on Qt's offscreen platform with the shipped fonts (label gui): the text-image
# cache, the painter routines (pictures under build/pictures/) and the style, with a recording paint
# device for what is drawn where.
# (The kit's test application and pictures are compiled in: the kit's test folder, which makes
# their library, is read after this one.)
if(TARGET mirelume_signalbench)
  file(GLOB _bench_draw_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  file(GLOB _bench_draw_support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/signalbench/*.cpp)
  add_executable(signalbench_draw_tests ${_bench_draw_tests} ${_bench_draw_support}
                 ${PROJECT_SOURCE_DIR}/tests/support/kit/KitTestApp.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/kit/KitPictures.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(signalbench_draw_tests PRIVATE mirelume_signalbench GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(signalbench_draw_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                             ${PROJECT_SOURCE_DIR}/tests/support/signalbench ${PROJECT_SOURCE_DIR}/tests/support/kit)
  target_compile_definitions(signalbench_draw_tests PRIVATE MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
  gtest_discover_tests(signalbench_draw_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 120
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  # The same switch test with the cache switched off for the whole process.
  add_test(NAME signalbench_draw_text_cache_off
           COMMAND signalbench_draw_tests --gtest_filter=BenchPainter.TheProcessSwitchDecidesWhetherTheCacheIsUsed)
  set_tests_properties(signalbench_draw_text_cache_off PROPERTIES LABELS gui
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_BENCH_TEXT_CACHE=0")
endif()

# The compact and full layouts over the poller on the real plug-in object, drawn offscreen (pictures
# under build/pictures/).
if(TARGET mirelume_signalbench AND TARGET mirelume_editor_plugin_port)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB _bench_plugin_draw_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/plugin/draw/*_test.cpp)
  add_executable(signalbench_plugin_draw_tests ${_bench_plugin_draw_tests}
                 ${PROJECT_SOURCE_DIR}/tests/host/PluginFixture.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/signalbench/RecordingPaintDevice.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/kit/KitTestApp.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/kit/KitPictures.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_libraries(signalbench_plugin_draw_tests PRIVATE mirelume_signalbench mirelume_editor_plugin_port mirelume_plugin
                        Qt6::Test GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(signalbench_plugin_draw_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                             ${PROJECT_SOURCE_DIR}/tests/support/signalbench ${PROJECT_SOURCE_DIR}/tests/support/kit
                             ${PROJECT_SOURCE_DIR}/tests/host ${CMAKE_CURRENT_LIST_DIR}/plugin)
  target_compile_definitions(signalbench_plugin_draw_tests PRIVATE MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
  mirelume_private_user_folders(signalbench_plugin_draw_tests)
  gtest_discover_tests(signalbench_plugin_draw_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui TIMEOUT 300
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
