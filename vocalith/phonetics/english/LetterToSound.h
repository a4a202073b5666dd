#pragma once
// Spelling-based pronunciation for words the dictionary does not hold: an ordered table of
// letter patterns with left and right contexts.
#include <string_view>
#include <vector>

#include "phonetics/syllables/Segment.h"

namespace vocalith::english {

// The segments of a lowercase word, by the first matching rule at each position. Units that
// no rule matches are skipped. The first English vowel gets stress 1, all else stress 0.
std::vector<Segment> letter_to_sound(std::u16string_view word);

} // namespace vocalith::english
