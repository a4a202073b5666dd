#pragma once
// Diphthongs and the r-coloured schwa are planned as sequences of plain vowels.
#include <optional>
#include <span>
#include <string_view>

namespace vocalith::planner {

// The component vowels of `symbol`: two for the diphthongs aɪ, aʊ, eɪ, oʊ, ɔɪ, one ("ɝ") for
// "ɚ", absent for every other symbol. The lists are static.
std::optional<std::span<const std::string_view>> expand(std::string_view symbol) noexcept;

} // namespace vocalith::planner
