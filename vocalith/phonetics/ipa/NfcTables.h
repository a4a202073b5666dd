#pragma once
// The reduced canonical-normalisation tables of the IPA reader: combining classes, the
// decompositions of characters that composition never forms again, and the compositions
// onto lowercase Latin bases (a–z, æ, ç, ø, ʒ). Built once at first use, read-only after.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "phonetics/ipa/NfcData.h"

namespace vocalith::ipa {

struct NfcTables {
    // Ascending, non-overlapping; class values are Unicode canonical combining classes.
    std::vector<CombiningClassRange> combining_classes;
    // Full canonical decompositions, applied once.
    std::unordered_map<char32_t, std::vector<char32_t>> decompositions;
    // (starter, following mark) -> composite, keyed by pair_key.
    std::unordered_map<std::uint64_t, char32_t> compositions;

    static constexpr std::uint64_t pair_key(char32_t first, char32_t second) noexcept {
        return (static_cast<std::uint64_t>(first) << 32) | second;
    }

    // 0 (a starter) when no range holds c.
    std::uint8_t combining_class(char32_t c) const noexcept;
    // Null when c is not decomposed.
    const std::vector<char32_t>* decomposition(char32_t c) const noexcept;
    std::optional<char32_t> composition(char32_t first, char32_t second) const noexcept;
};

// The shared tables; the first call builds them (safe when several threads ask at once).
const NfcTables& nfc_tables();

} // namespace vocalith::ipa
