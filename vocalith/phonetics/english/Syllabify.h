#pragma once
// Cuts the segments of one English word into syllables by the longest legal onset.
#include <string_view>
#include <vector>

#include "phonetics/syllables/Syllable.h"

namespace vocalith::english {

// Whether the concatenated symbols form a consonant sequence that may begin an English
// syllable (one of 67, such as "st", "stɹ", "kw").
bool is_legal_onset(std::string_view symbols);

// One syllable per nucleus (`planner::is_vowel` with both body weights 0). Consonants
// before the first nucleus and after the last go to the first onset and the last coda;
// between two nuclei, the longest legal onset of at most three consonants starts the next
// syllable and the rest close the current one. No nucleus, no syllables. Every syllable has
// `word_end` false and `extension` 2.
std::vector<Syllable> syllabify(const std::vector<Segment>& segments);

} // namespace vocalith::english
