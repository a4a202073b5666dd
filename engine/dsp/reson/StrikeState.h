#pragma once
// What the performer did during one block, as seen by the resonator and string synth parts.
#include <cstdint>

namespace reson {

struct StrikeState {
    bool strum = false;            // a new strike starts in this block
    bool internal_exciter = false; // the part adds its own strike excitation
    bool internal_strum = false;
    bool internal_note = false;
    float tonic = 0.0f; // semitones added to the note
    float note = 0.0f;  // MIDI note (fractional)
    float fm = 0.0f;    // semitones added to every voice
    int32_t chord = 0;
};

} // namespace reson
