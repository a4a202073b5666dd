#pragma once
// A sung syllable: onset consonants, one held vowel nucleus, coda consonants.
#include <cstdint>
#include <vector>

#include "phonetics/syllables/Segment.h"

namespace vocalith {

// The pieces of one syllable while a front end builds it.
struct SyllableParts {
    Segment nucleus;
    std::vector<Segment> onset;
    std::vector<Segment> coda;

    friend bool operator==(const SyllableParts&, const SyllableParts&) = default;
};

struct Syllable {
    static constexpr std::uint8_t kExtension = 1; // made by an extension mark ("-" or "~")
    static constexpr std::uint8_t kOrdinary = 2;

    Segment nucleus;            // the vowel (or diphthong) held while the note lasts
    std::vector<Segment> onset; // consonants sung before the nucleus, in order
    std::vector<Segment> coda;  // consonants sung after the nucleus, in order
    bool word_end = false;      // last syllable of its word
    std::uint8_t extension = kOrdinary;

    friend bool operator==(const Syllable&, const Syllable&) = default;
};

} // namespace vocalith
