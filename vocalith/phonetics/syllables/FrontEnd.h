#pragma once
// The contract of a language front end: which characters make its words, and how one word
// becomes syllables. Front ends are immutable once built and shared read-only.
#include <string_view>
#include <vector>

#include "phonetics/syllables/Syllable.h"

namespace vocalith {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Whether a word of this language can begin with code point c.
    virtual bool starts(char32_t c) const = 0;
    // Whether code point c can continue such a word; by default the same test as `starts`.
    virtual bool continues(char32_t c) const { return starts(c); }
    // The syllables of one word token (UTF-8, characters accepted by starts/continues), in
    // order, each with `extension` 2. `word_end` need not be set; the reader sets it. A token
    // that yields nothing gives an empty list.
    virtual std::vector<Syllable> word(std::string_view text) const = 0;
};

} // namespace vocalith
