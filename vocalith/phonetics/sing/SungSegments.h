#pragma once
// The segment lists a sung syllable is built from: its consonant runs and its tail.
#include <span>
#include <vector>

#include "phonetics/syllables/Segment.h"
#include "phonetics/syllables/Syllable.h"

namespace vocalith::sing {

// The sung form of a run of consonants: each at 0.7 of its inventory duration (0.049 s when the
// inventory lacks it), no pitch or stress of its own, its VOT and marks kept, no boundary and no
// nasalisation.
std::vector<Segment> consonants(std::span<const Segment> segments, double female, double child);

// What is sung when `syllable` ends: the second half of a two-part diphthong (0.07 s at `f0`),
// then the coda consonants.
std::vector<Segment> tail(const Syllable& syllable, double female, double child, double f0);

} // namespace vocalith::sing
