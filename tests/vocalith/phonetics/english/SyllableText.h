#pragma once
// "sɪŋ + ɚ": each syllable's symbols run together, syllables joined by " + ", so expected
// syllabifications read as text in the tests.
#include "phonetics/syllables/Syllable.h"

#include <string>
#include <vector>

namespace vocalith {

inline std::string render(const std::vector<Syllable>& syllables) {
    std::string out;
    for (const Syllable& s : syllables) {
        if (!out.empty()) out += " + ";
        for (const Segment& seg : s.onset) out += seg.symbol;
        out += s.nucleus.symbol;
        for (const Segment& seg : s.coda) out += seg.symbol;
    }
    return out;
}

} // namespace vocalith
