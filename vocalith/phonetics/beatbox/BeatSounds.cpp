/*
 * Ties a pattern symbol to the generator that plays it and to the instant of that generator's axis
 * that falls on the beat. A caller prepares the shared tables once, looks up a row by symbol, then
 * runs its generator.
 */
#include "phonetics/beatbox/BeatSounds.h"

#include "phonetics/beatbox/BeatRecipes.h"
#include "phonetics/inventory/Calibration.h"

namespace vocalith::beatbox {

const std::array<BeatSound, kBeatSoundCount> BEAT_SOUNDS = {{
    {"B", "Kick", "Lips burst on air the rising larynx compresses", 0.01, kick, 0, 1},
    {"t", "Hi-hat", "Tongue-tip release into a short hiss", -0.005, hat, 2, 0},
    {"tss", "Open hat", "The hi-hat left ringing as a long hiss", -0.005, open_hat, 2, 0},
    {"Pf", "Snare", "Lips burst, then the lower lip hisses against the teeth", 0.018, snare, 1, 0},
    {"K", "Rimshot", "Back of the tongue bursts on larynx-compressed air", -0.0165, rimshot, 1, 1},
    {"^K", "Inward snare", "A sharp breath in past the back of the tongue", -0.014, inward_snare, 1, 3},
    {"!", "Tongue click", "Tongue seals a pocket, hollows it and pops", -0.007, tongue_click, 3, 2},
    {"P!", "Lip pop", "Sealed lips, the jaw drops, the lips pop open", -0.001, lip_pop, 3, 2},
    {"kch", "Crash", "Back-of-tongue release into a long rounded hiss", -0.013, crash, 2, 0},
    {"m", "Hum", "Hummed bass note through the nose", 0.0056, hum, 4, 4},
}};

// The result is discarded because the call matters for its side effect.
void prepare_beat_sounds() { (void)inventory::CAL(); }

const BeatSound* find_beat_sound(std::string_view symbol) noexcept {
    for (const BeatSound& row : BEAT_SOUNDS) {
        if (row.symbol == symbol) return &row;
    }
    // Matching is on the whole symbol and is case-sensitive, so "t" does not find "tss" and "k"
    // finds nothing.
    return nullptr;
}

} // namespace vocalith::beatbox
