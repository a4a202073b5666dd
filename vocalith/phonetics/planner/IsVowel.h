#pragma once
// Whether a symbol is planned as a vowel.
#include <string_view>

namespace vocalith::planner {

// True for a key of the vowel table of any body whose blend weight is above 0, and for the
// symbols `expand` splits (the diphthongs and "ɚ"). Weights are cleaned as everywhere else.
bool is_vowel(std::string_view symbol, double female, double child);

} // namespace vocalith::planner
