/*
 * Looks up slot names by a linear, case-sensitive scan whose position is the index.
 */
#include "control/articulators/ControlVector.h"

namespace vocalith {

int slot_index(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kSlotNames.size(); ++i) {
        if (kSlotNames[i] == name) return static_cast<int>(i);
    }
    return -1;
}

} // namespace vocalith
