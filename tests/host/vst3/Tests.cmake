# Our own VST3 test host, a stub plug-in module it is proven against, and the checks of real
# bundles through it and through Ardour's scanner.
set(_vst3_tests ${CMAKE_CURRENT_LIST_DIR})

add_library(vst3_test_host STATIC ${_vst3_tests}/Vst3TestHost.cpp)
target_include_directories(vst3_test_host PUBLIC ${_vst3_tests})
target_link_libraries(vst3_test_host PUBLIC vst3_interface ${CMAKE_DL_LIBS} PRIVATE mirelume_options)

mirelume_vst3_bundle(mirelume_stub_vst3 NAME MirelumeStub OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}
  SOURCES ${_vst3_tests}/stub/StubPlugin.cpp)

# The same kind of product over the plug-in framework, through iplug::IPlugVST3.
mirelume_vst3_bundle(mirelume_iplug_stub_vst3 NAME MirelumeIPlugStub OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}
  SOURCES ${_vst3_tests}/iplug_stub/IPlugStub.cpp LINK iplug_vst3)

# The real MirelumeFX entry and factory around a stand-in plug-in object.
mirelume_vst3_bundle(mirelume_fx_probe_vst3 NAME MirelumeFXProbe OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}
  SOURCES ${PROJECT_SOURCE_DIR}/host/vst3/MirelumeFXEntry.cpp ${_vst3_tests}/fx_probe/ProbePlug.cpp
          ${_vst3_tests}/fx_probe/ProbeEditor.cpp
  LINK mirelume_fx_factory mirelume_fx_view iplug_vst3)

set(_vst3_bundles STUB="${CMAKE_CURRENT_BINARY_DIR}/MirelumeStub.vst3"
  IPLUG_STUB="${CMAKE_CURRENT_BINARY_DIR}/MirelumeIPlugStub.vst3"
  FX_PROBE="${CMAKE_CURRENT_BINARY_DIR}/MirelumeFXProbe.vst3")
set(_vst3_deps mirelume_stub_vst3 mirelume_iplug_stub_vst3 mirelume_fx_probe_vst3)
if(TARGET MirelumeFX.vst3)
  list(APPEND _vst3_bundles MIRELUME_FX_BUNDLE="${CMAKE_BINARY_DIR}/MirelumeFX.vst3")
  list(APPEND _vst3_deps MirelumeFX.vst3)
endif()
list(TRANSFORM _vst3_bundles PREPEND MIRELUME_VST3_)

# The fast set: everything through our own host.
mirelume_test_suite(vst3_host_tests DIRS ${_vst3_tests} LINK vst3_test_host mirelume_fx_factory)
target_compile_definitions(vst3_host_tests PRIVATE ${_vst3_bundles})
add_dependencies(vst3_host_tests ${_vst3_deps})
if(TARGET MirelumeFX.vst3)
  # The real bundle's checks compare with the parameter table and measure spectra.
  target_link_libraries(vst3_host_tests PRIVATE orvane_qvbrain pffft mirelume_fx_edition orvane_kit)
  # The application's copy of the scale bank, compared with the bundle's.
  add_dependencies(vst3_host_tests mirelume_scales)
endif()

# Ardour's scanner, a real host's view of the bundles (label vst3; skipped when not installed).
add_executable(vst3_scanner_tests ${_vst3_tests}/scanner/ArdourScanner_test.cpp)
target_link_libraries(vst3_scanner_tests PRIVATE GTest::gtest GTest::gtest_main mirelume_options)
target_compile_definitions(vst3_scanner_tests PRIVATE ${_vst3_bundles})
add_dependencies(vst3_scanner_tests ${_vst3_deps})
gtest_discover_tests(vst3_scanner_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS vst3)
if(MIRELUME_SANITIZE OR MIRELUME_TSAN OR MIRELUME_FUZZ)
  # A module that needs a sanitizer runtime cannot load into the scanner's ordinary process.
  target_compile_definitions(vst3_scanner_tests PRIVATE MIRELUME_VST3_SANITIZED_BUNDLES)
endif()

# Host input to the wrapper (events, parameter queues, transport, arrangements, streams, text).
mirelume_fuzz_target(vst3_host_input SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/vst3_host_input_fuzz.cpp
  LINK vst3_test_host vst3_wrapper)

# The editor view in a window of our host's own on an X server of the test's own (label gui):
# the host program does the embedding, the test starts Xvfb and reads what it reports.
find_package(X11)
find_package(Threads REQUIRED)
find_package(PNG)
if(X11_FOUND AND PNG_FOUND AND TARGET MirelumeFX.vst3)
  add_library(vst3_view_host_support STATIC ${_vst3_tests}/view/X11ViewHost.cpp ${_vst3_tests}/view/Png.cpp
    ${_vst3_tests}/view/RunLoopFrame.cpp)
  target_include_directories(vst3_view_host_support PUBLIC ${_vst3_tests}/view)
  target_link_libraries(vst3_view_host_support PUBLIC vst3_interface X11::X11 PNG::PNG PRIVATE mirelume_options)

  add_executable(vst3_view_host ${_vst3_tests}/view/ViewHostMain.cpp)
  target_link_libraries(vst3_view_host PRIVATE vst3_test_host vst3_view_host_support Threads::Threads mirelume_options)

  add_executable(vst3_view_tests ${_vst3_tests}/view/Vst3ViewUnderXvfb_test.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(vst3_view_tests KEEP_CACHE)
  target_link_libraries(vst3_view_tests PRIVATE vst3_view_host_support GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(vst3_view_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(vst3_view_tests PRIVATE VIEW_HOST_PATH="$<TARGET_FILE:vst3_view_host>"
    MIRELUME_FX_BUNDLE="${CMAKE_BINARY_DIR}/MirelumeFX.vst3" MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
  add_dependencies(vst3_view_tests vst3_view_host MirelumeFX.vst3)
  add_test(NAME vst3_view_tests COMMAND vst3_view_tests)
  set_tests_properties(vst3_view_tests PROPERTIES LABELS "vst3;gui" TIMEOUT 180)

  # The effect editor's input meter, measured in the captured window while a known sine plays in.
  add_executable(vst3_input_meter_host ${_vst3_tests}/view/InputMeterHostMain.cpp)
  target_link_libraries(vst3_input_meter_host PRIVATE vst3_test_host vst3_view_host_support Threads::Threads mirelume_options)
  add_executable(vst3_input_meter_tests ${_vst3_tests}/view/Vst3InputMeterUnderXvfb_test.cpp)
  target_link_libraries(vst3_input_meter_tests PRIVATE vst3_view_host_support qvstate orvane_kit GTest::gtest GTest::gtest_main
                        mirelume_options)
  target_include_directories(vst3_input_meter_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(vst3_input_meter_tests PRIVATE INPUT_METER_HOST_PATH="$<TARGET_FILE:vst3_input_meter_host>"
    MIRELUME_FX_BUNDLE="${CMAKE_BINARY_DIR}/MirelumeFX.vst3" MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures")
  add_dependencies(vst3_input_meter_tests vst3_input_meter_host MirelumeFX.vst3)
  add_test(NAME vst3_input_meter_tests COMMAND vst3_input_meter_tests)
  set_tests_properties(vst3_input_meter_tests PROPERTIES LABELS "vst3;gui" TIMEOUT 180)

  # The hosted editor's auto-player following the host's transport into the MIDI output.
  add_executable(vst3_follow_host ${_vst3_tests}/view/FollowHostMain.cpp)
  target_link_libraries(vst3_follow_host PRIVATE vst3_test_host vst3_view_host_support Threads::Threads mirelume_options)
  add_executable(vst3_follow_tests ${_vst3_tests}/view/Vst3FollowHostUnderXvfb_test.cpp)
  target_link_libraries(vst3_follow_tests PRIVATE GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(vst3_follow_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(vst3_follow_tests PRIVATE FOLLOW_HOST_PATH="$<TARGET_FILE:vst3_follow_host>"
    MIRELUME_FX_BUNDLE="${CMAKE_BINARY_DIR}/MirelumeFX.vst3")
  add_dependencies(vst3_follow_tests vst3_follow_host MirelumeFX.vst3)
  add_test(NAME vst3_follow_tests COMMAND vst3_follow_tests)
  set_tests_properties(vst3_follow_tests PROPERTIES LABELS "vst3;gui" TIMEOUT 180)
endif()

# The view inside a host that is a Qt program itself: one run on an X server the program starts,
# one with the host's Qt offscreen (label gui).
if(X11_FOUND AND TARGET vst3_qtview)
  add_executable(vst3_qtview_tests ${_vst3_tests}/view/QtPlugView_test.cpp ${_vst3_tests}/view/RunLoopFrame.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  mirelume_private_user_folders(vst3_qtview_tests KEEP_CACHE)
  target_link_libraries(vst3_qtview_tests PRIVATE vst3_qtview X11::X11 GTest::gtest GTest::gtest_main mirelume_options)
  target_include_directories(vst3_qtview_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${_vst3_tests}/view)
  add_test(NAME vst3_qtview_in_x11_host COMMAND vst3_qtview_tests --gtest_filter=X11Host.*)
  add_test(NAME vst3_qtview_in_offscreen_host COMMAND vst3_qtview_tests --gtest_filter=OffscreenHost.*)
  set_tests_properties(vst3_qtview_in_x11_host vst3_qtview_in_offscreen_host PROPERTIES LABELS "vst3;gui" TIMEOUT 60)
endif()
