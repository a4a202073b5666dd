// The interval lists of the named scales, in GlissScale order.
#include "GlissScale.h"

#include <array>
#include <cstddef>

namespace qvbrain {

namespace {

using ScaleTable = std::array<std::vector<int>, kGlissScaleCount>;

const ScaleTable& scaleTable() {
    // Built on first use; the language makes that initialisation thread-safe.
    static const ScaleTable table = {{
        {0, 3, 5, 7, 10},                       // PentaMinor
        {0, 2, 4, 7, 9},                        // PentaMajor
        {0, 2, 4, 5, 7, 9, 11},                 // Major
        {0, 2, 3, 5, 7, 8, 10},                 // Minor
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, // Chromatic
        {0, 2, 3, 5, 7, 9, 10},                 // Dorian
        {0, 1, 3, 5, 7, 8, 10},                 // Phrygian
        {0, 2, 4, 6, 7, 9, 11},                 // Lydian
        {0, 2, 4, 5, 7, 9, 10},                 // Mixolydian
        {0, 1, 3, 5, 6, 8, 10},                 // Locrian
        {0, 2, 3, 5, 7, 8, 11},                 // HarmonicMinor
        {0, 2, 3, 5, 7, 9, 11},                 // MelodicMinor
        {0, 3, 5, 6, 7, 10},                    // BluesMinor
        {0, 2, 3, 4, 7, 9},                     // BluesMajor
        {0, 2, 4, 6, 8, 10},                    // WholeTone
        {0, 2, 3, 5, 6, 8, 9, 11},              // Diminished
        {0, 3, 4, 7, 8, 11},                    // Augmented
        {0, 2, 3, 7, 8},                        // Hirajoshi
        {0, 1, 5, 7, 10},                       // InSen
        {0, 1, 5, 6, 10},                       // Iwato
        {0, 2, 5, 7, 10},                       // Egyptian
        {0, 2, 3, 6, 7, 8, 11},                 // HungarianMinor
        {0, 1, 4, 5, 7, 8, 10},                 // PhrygianDominant
    }};
    return table;
}

} // namespace

const std::vector<int>& intervals(GlissScale scale) {
    const auto index = static_cast<uint32_t>(scale);
    const ScaleTable& table = scaleTable();
    return index < table.size() ? table[index] : table[static_cast<std::size_t>(GlissScale::Major)];
}

} // namespace qvbrain
