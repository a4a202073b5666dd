# Fuzz targets of the engine's own text parsers.
set(_targets ${CMAKE_CURRENT_LIST_DIR}/targets)
mirelume_fuzz_target(scala_text SOURCES ${_targets}/scala_text_fuzz.cpp LINK orvane_qvbrain)
mirelume_fuzz_target(midi_cc_text SOURCES ${_targets}/midi_cc_text_fuzz.cpp LINK orvane_engine)
# Random sequences of flat calls with renders between them; one engine lives across inputs.
mirelume_fuzz_target(flat_calls SOURCES ${_targets}/flat_calls_fuzz.cpp LINK orvane_qvbrain)
