#pragma once
// Raw normalisation tables compiled into the program (see NfcData.generated.cpp); NfcTables
// indexes them once at first use.
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace vocalith::ipa {

// Consecutive code points sharing one non-zero canonical combining class (Unicode value).
struct CombiningClassRange {
    char32_t first;
    char32_t last; // inclusive
    std::uint8_t combining_class;
};

namespace nfc_data {

struct Decomposition {
    char32_t code_point;
    std::uint16_t offset; // into kDecompositionPool
    std::uint8_t length;
};

struct Composition {
    char32_t first;
    char32_t second;
    char32_t composite;
};

extern const CombiningClassRange kCombiningClasses[];
extern const std::size_t kCombiningClassCount;
extern const char32_t kDecompositionPool[];
extern const std::size_t kDecompositionPoolSize;
extern const Decomposition kDecompositions[];
extern const std::size_t kDecompositionCount;
extern const Composition kCompositions[];
extern const std::size_t kCompositionCount;

} // namespace nfc_data
} // namespace vocalith::ipa
