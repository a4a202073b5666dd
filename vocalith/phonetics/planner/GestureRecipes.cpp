/*
 * Runs the gesture stages over the placed sounds: all vowels first, then marks and consonants in
 * sound order, then breath and pitch for the utterance as a whole.
 */
#include "phonetics/planner/GestureRecipes.h"

namespace vocalith::planner {

void append_utterance_gestures(std::span<const Seg> sounds, const PlanOptions& options, double end,
                               std::vector<Gesture>& out) {
    append_vowel_gestures(sounds, out);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        if (sounds[i].is_vowel_sound()) {
            // A continuation gets no marks of its own, because those of the first part already
            // cover the whole diphthong.
            if (!sounds[i].continuation) append_vowel_marks(sounds, i, out);
        } else if (sounds[i].is_consonant_sound()) {
            append_consonant_gestures(sounds, i, options, out);
        }
    }
    append_breath_gestures(sounds, options, end, out);
    append_pitch_gestures(sounds, options, end, out);
}

} // namespace vocalith::planner
