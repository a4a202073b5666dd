// Formant frequencies (Hz) of the five vowels swept by the string synth's formant filter.
#include "reson/StringSynthTables.h"

namespace reson {

const float formants[kVowels][kFormantsPerVowel] = {
    {700, 1100, 2400}, {500, 1300, 1700}, {400, 2000, 2500}, {600, 800, 2400}, {300, 900, 2200},
};

} // namespace reson
