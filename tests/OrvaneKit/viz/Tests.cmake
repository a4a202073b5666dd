# The visualizer data of the kit: skin catalogue and telemetry wire frame, checked against case
# tables kept as JSON beside the tests.
set(_viz_tests ${CMAKE_CURRENT_LIST_DIR})
mirelume_test_suite(kit_viz_tests DIRS ${_viz_tests} LINK orvane_kit)
if(TARGET kit_viz_tests)
  target_compile_definitions(kit_viz_tests PRIVATE VIZ_TEST_DATA_DIR="${_viz_tests}/data")
  target_include_directories(kit_viz_tests PRIVATE ${_viz_tests})
endif()

# Take files are kept and shared: any bytes through the wire frame decoder.
mirelume_fuzz_target(viz_wire_frame SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/viz_wire_frame_fuzz.cpp
  LINK orvane_kit)
foreach(_exe fuzz_replay_viz_wire_frame fuzz_viz_wire_frame)
  if(TARGET ${_exe})
    target_include_directories(${_exe} PRIVATE ${_viz_tests})
  endif()
endforeach()
