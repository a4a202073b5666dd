/*
 * Scans the slots in order and stops at the first active one.
 */
#include "modulation/model/QvModOverlayState.h"

namespace MirelumeApp {

bool QvModOverlayState::anySlotActive(const std::vector<OrvaneKit::OrvaneModSlot>& slots) {
    for (const auto& slot : slots)
        if (slot.isActive()) return true;
    return false;
}

} // namespace MirelumeApp
