#pragma once
// The sung sounds of a Korean word whose sound changes have been applied.
#include <vector>

#include "phonetics/korean/HangulSyllable.h"
#include "phonetics/syllables/Syllable.h"

namespace vocalith::korean {

// One syllable per record, in order; `word_end` on the last one only. Every coda must be a
// single letter of ㄱ ㄴ ㄷ ㄹ ㅁ ㅂ ㅇ (apply_sound_changes guarantees it).
std::vector<Syllable> sung_syllables(const std::vector<HangulSyllable>& word);

} // namespace vocalith::korean
