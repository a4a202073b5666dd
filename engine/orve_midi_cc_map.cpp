// Flat access to the built-in controller map; needs no engine.
#include "MidiCcMapTable.h"
#include "orvane_midi_cc.h"

using Orvane::kMidiCcMap;
using Orvane::kMidiCcMapRows;

extern "C" {

int orve_midi_cc_map_count(void) { return kMidiCcMapRows; }

// A null out or a row outside 0..kMidiCcMapRows - 1 gives false and leaves out unwritten.
bool orve_midi_cc_map_entry(int row, CMidiCcMapEntry* out) {
    if (out == nullptr || row < 0 || row >= kMidiCcMapRows) return false;
    *out = kMidiCcMap[row];
    return true;
}

int orve_midi_cc_map_index_for_cc(int cc) { return Orvane::midiCcIndexForCc(cc); }

// Scales with the built-in row's kind and range, so an engine's learned overrides play no part; a
// bad row gives 0.
float orve_midi_cc_map_value(int row, int value) {
    if (row < 0 || row >= kMidiCcMapRows) return 0.0f;
    const CMidiCcMapEntry& entry = kMidiCcMap[row];
    return Orvane::ScaleMidiCcValue(entry.kind, entry.min, entry.max, value);
}

} // extern "C"
