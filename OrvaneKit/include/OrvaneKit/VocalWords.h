#pragma once
// The words of a lyric text, numbered as the sung voice numbers them.
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {

// Follows the voice's lyric reader: English words of ASCII letters and apostrophes (hyphens inside
// a word keep it whole), Korean words of Hangul syllables, U+2019 read as an apostrophe. An
// extension mark ("-" or "~" between spaces) takes a slot of its own holding the word it extends,
// because the voice's word counter advances there too.
//
// Known gap: a token the voice cannot pronounce (no syllable, e.g. "b") takes no number in the
// voice but does here, so the words after it shift. Exactness would need the engine to report
// each word's text.
std::vector<std::string> vocalWordsOf(std::string_view text);

} // namespace OrvaneKit
