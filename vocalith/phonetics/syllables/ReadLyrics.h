#pragma once
// Cuts typed lyric text into word tokens, extension marks and separators, and turns the words
// into sung syllables through the language front ends.
#include <string_view>
#include <vector>

#include "phonetics/syllables/FrontEnd.h"

namespace vocalith::syllables {

// The syllables of a UTF-8 lyric text, in order. Words are tried with `english` first, then
// `korean`. A standalone "-" or "~" (space or text edge on both sides) repeats the previous
// syllable's nucleus as an extension syllable. Pure function of its inputs.
std::vector<Syllable> read_lyrics(std::string_view text, const FrontEnd& english, const FrontEnd& korean);

// Space characters that may surround an extension mark.
bool is_space(char32_t c);

} // namespace vocalith::syllables
