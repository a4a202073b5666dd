#pragma once
// The modulation editor's selection, which the facade publishes so the editor reopens on the slot
// last shown, and the one question the chrome asks of all slots: is any of them doing something.
#include <OrvaneKit/OrvaneModSlot.h>

#include <cstdint>
#include <vector>

namespace MirelumeApp {

struct QvModOverlayState {
    std::int64_t selectedSlot = 0;

    // True at the first slot that is on and drives at least one target; false for none and for an
    // empty list.
    static bool anySlotActive(const std::vector<OrvaneKit::OrvaneModSlot>& slots);

    bool operator==(const QvModOverlayState&) const = default;
};

} // namespace MirelumeApp
