# Fuzz targets of the engine's own text parsers.
set(_targets ${CMAKE_CURRENT_LIST_DIR}/targets)
mirelume_fuzz_target(scala_text SOURCES ${_targets}/scala_text_fuzz.cpp LINK orvane_qvbrain)
mirelume_fuzz_target(midi_cc_text SOURCES ${_targets}/midi_cc_text_fuzz.cpp LINK orvane_engine)
# Random sequences of flat calls with renders between them; one engine lives across inputs.
mirelume_fuzz_target(flat_calls SOURCES ${_targets}/flat_calls_fuzz.cpp LINK orvane_qvbrain)
# The sung voice's text readers: typed lyrics through the voice interface, and IPA text. Both
# reach the voice's internals (lyric table, segment reader) beside its public header.
foreach(_name lyric_text ipa_text)
  mirelume_fuzz_target(${_name} SOURCES ${_targets}/${_name}_fuzz.cpp LINK vocalith)
  foreach(_exe fuzz_replay_${_name} fuzz_${_name})
    if(TARGET ${_exe})
      target_include_directories(${_exe} PRIVATE ${PROJECT_SOURCE_DIR}/vocalith_ffi)
    endif()
  endforeach()
endforeach()
# The visualizer's telemetry handle over arbitrary audio in its analysis ring and arbitrary
# build arguments.
mirelume_fuzz_target(viz_telemetry SOURCES ${_targets}/viz_telemetry_fuzz.cpp LINK orvane_engine)
