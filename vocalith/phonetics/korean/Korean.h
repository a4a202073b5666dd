#pragma once
// The Korean lyric front end: runs of precomposed Hangul syllables, one sung syllable per
// block, after the sound changes between blocks.
#include "phonetics/syllables/FrontEnd.h"

namespace vocalith {

class Korean final : public FrontEnd {
public:
    // True exactly for the precomposed Hangul syllables U+AC00 to U+D7A3.
    bool starts(char32_t c) const override;
    // The syllables of a Hangul run (UTF-8); other characters are skipped.
    std::vector<Syllable> word(std::string_view text) const override;
};

} // namespace vocalith
