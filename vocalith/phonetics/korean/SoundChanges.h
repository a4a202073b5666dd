#pragma once
// Korean sound changes across the syllables of one word: linking, ㅎ loss and merging, cluster
// simplification, neutralisation, nasal and liquid assimilation, tensing and palatalisation.
#include <vector>

#include "phonetics/korean/HangulSyllable.h"

namespace vocalith::korean {

// Applies the rules between neighbours (first pair first, so a changed initial is seen by
// the next pair) and then simplifies and neutralises the last syllable's coda. Afterwards
// every coda holds at most one of ㄱ ㄴ ㄷ ㄹ ㅁ ㅂ ㅇ.
void apply_sound_changes(std::vector<HangulSyllable>& word);

// A coda reduced to one letter: a ㄹ-pair keeps its second letter when that is ㄱ, ㅁ or ㅍ
// (else ㄹ), any other pair its first; the result is neutralised. Returns 0 for an empty coda.
char32_t simplified_coda(const std::vector<char32_t>& coda);

} // namespace vocalith::korean
