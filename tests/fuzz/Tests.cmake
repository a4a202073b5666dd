# Fuzz targets of the engine's own text parsers.
set(_targets ${CMAKE_CURRENT_LIST_DIR}/targets)
mirelume_fuzz_target(scala_text SOURCES ${_targets}/scala_text_fuzz.cpp LINK orvane_qvbrain)
