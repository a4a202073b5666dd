# Untrusted input through the kit's controller map, MIDI input and tuning.
set(_kit_fuzz ${PROJECT_SOURCE_DIR}/tests/fuzz/targets)
# Stored controller overrides from the preferences, read back and written again.
mirelume_fuzz_target(cc_overrides SOURCES ${_kit_fuzz}/cc_overrides_fuzz.cpp LINK orvane_kit orvane_engine)
# MIDI packets from any source, through the input's handler into a rendering engine.
mirelume_fuzz_target(midi_packets SOURCES ${_kit_fuzz}/midi_packets_fuzz.cpp LINK orvane_kit orvane_engine)
# Scala files from disk: decoding, the count line, the tuning's tables.
mirelume_fuzz_target(kit_scala_text SOURCES ${_kit_fuzz}/kit_scala_text_fuzz.cpp LINK orvane_kit orvane_engine orvane_qvbrain)
# The scale bank's manifest, shipped beside the programs but a file anyone can edit.
mirelume_fuzz_target(scale_bank_manifest SOURCES ${_kit_fuzz}/scale_bank_manifest_fuzz.cpp LINK orvane_kit orvane_engine)
