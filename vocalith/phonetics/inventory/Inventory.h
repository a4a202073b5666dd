#pragma once
// The 71 consonants the sung voice knows, and the lookup that calibrates and blends a
// consonant's target for the voice's body weights. Vowels live in the vowel-target table.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "phonetics/inventory/Phoneme.h"

namespace vocalith::inventory {

inline constexpr std::size_t kPhonemeCount = 71;

// The inventory records in table order (built in code, shared read-only).
std::span<const Phoneme, kPhonemeCount> BASE() noexcept;

// The 71 symbols in the same order.
std::span<const std::string_view, kPhonemeCount> SYMBOLS() noexcept;

// The record of `symbol` (compared byte for byte) with its patch calibrated per body and blended
// by the body weights (`female`, `child` as in BodyMix: non-finite or negative -> 0, above 1 -> 1).
// Absent when the symbol is not in the inventory. Allocates nothing once CAL() has been built.
std::optional<Phoneme> phoneme(std::string_view symbol, double female, double child);

} // namespace vocalith::inventory
