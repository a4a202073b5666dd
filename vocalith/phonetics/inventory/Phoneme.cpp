/*
 * Turns a Manner into its printable name by using the enum value as an index, so the names must
 * stay in the enum's order.
 */
#include "phonetics/inventory/Phoneme.h"

#include <array>

namespace vocalith::inventory {

namespace {

constexpr std::array<std::string_view, 10> kMannerNames = {
    "vowel", "stop", "nasal", "fricative", "affricate", "approximant", "lateral", "tap", "trill", "glottal"};

} // namespace

std::string_view manner_name(Manner manner) noexcept {
    const auto i = static_cast<std::size_t>(manner);
    return i < kMannerNames.size() ? kMannerNames[i] : std::string_view{};
}

} // namespace vocalith::inventory
