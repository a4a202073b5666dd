#pragma once
// English grapheme-to-phoneme conversion for lyrics: a small embedded pronunciation
// dictionary, a hyphen split, and letter-to-sound rules for everything else.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "phonetics/syllables/Segment.h"

namespace vocalith {

class EnglishG2P {
public:
    // Parses the embedded dictionary and replaces the current one with it. Call once, off the
    // audio thread; afterwards the converter is only read.
    void load_dict();
    // The same from the given "word TAB pronunciation" lines. Lines without a TAB or with an
    // empty word are skipped; a repeated word keeps its last pronunciation.
    void load_dict(std::string_view text);

    // The phonemes of one word. Case is ignored and leading and trailing apostrophes are
    // stripped. With `weak_forms`, a dictionary function word loses its stress and, when it
    // has one vowel, that vowel is reduced to ə (except in do, to, no, you and not).
    std::vector<Segment> word(std::string_view text, bool weak_forms) const;

    std::size_t dictionary_size() const noexcept { return dict_.size(); }

private:
    std::unordered_map<std::string, std::string> dict_;
};

} // namespace vocalith
