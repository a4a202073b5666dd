#pragma once
// The two gesture lists of a sung syllable: what is sung at note-on (onset ahead of the beat,
// then the held vowel with delayed vibrato) and at note-off (the syllable's tail).
#include <optional>
#include <vector>

#include "control/score/Gesture.h"
#include "phonetics/syllables/Syllable.h"

namespace vocalith::sing {

// Every list is planned at this pitch (MIDI note 60); the caller retunes it when scheduling.
inline constexpr double kReferencePitchHz = 261.6256;

struct NoteOnContext {
    std::optional<Syllable> previous; // sung just before without a break (legato); absent = fresh
    double previous_note = 69.0;      // MIDI note of the previous syllable; 69 is 440 Hz
    double female = 0.0;
    double child = 0.0;
    double vibrato_depth = 0.0; // cents, target of the delayed vibrato gesture
    double group = 100.0;       // articulation in `group`, pitch and vibrato in `group` + 1
};

// Note-on gestures, times relative to the moment the list is scheduled.
std::vector<Gesture> plan_note_on(const Syllable& syllable, const NoteOnContext& context);

// Note-off gestures; empty when the syllable has no off-glide and no coda.
std::vector<Gesture> plan_note_off(const Syllable& syllable, double female, double child);

} // namespace vocalith::sing
