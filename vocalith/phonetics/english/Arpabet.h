#pragma once
// ARPAbet pronunciations (codes with stress digits) to IPA segments.
#include <optional>
#include <string_view>
#include <vector>

#include "phonetics/syllables/Segment.h"

namespace vocalith::english {

// The IPA symbol of one ARPAbet code without its digit; AH and ER take their reduced form
// (ə, ɚ) when unstressed. Absent for a code outside the 39-code table.
std::optional<std::string_view> arpabet_symbol(std::string_view code, bool unstressed) noexcept;

// Segments of a whitespace-separated pronunciation such as "AH0 B AW1 T". Malformed tokens
// and unknown codes are skipped. Vowels carry the digit's stress, everything else stress 0.
std::vector<Segment> read_arpabet(std::string_view pronunciation);

} // namespace vocalith::english
