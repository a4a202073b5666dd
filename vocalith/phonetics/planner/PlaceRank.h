#pragma once
// Places of articulation ordered from the lips backwards.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vocalith::planner {

// "bilabial" 0 ... "uvular" 8; absent for places outside that front-to-back line
// (pharyngeal, glottal, alveolo-palatal, double articulations).
std::optional<std::uint8_t> place_rank(std::string_view place) noexcept;

} // namespace vocalith::planner
