#pragma once
// Slot lists for the modulation rule tests, written as "which slot is on and what it routes".
#include "OrvaneKit/OrvaneModSlot.h"
#include "OrvaneKit/OrvaneModTarget.h"

#include <cstddef>
#include <vector>

namespace MirelumeTest {

struct SlotSpec {
    int index = 0;
    OrvaneKit::OrvaneModSlot::Kind kind = OrvaneKit::OrvaneModSlot::Kind::off;
    std::vector<OrvaneKit::OrvaneModTarget> targets;
};

// `count` default slots (off, no routes) with the given ones filled in; routes get distinct depths
// so a test sees whether depths survive an edit.
inline std::vector<OrvaneKit::OrvaneModSlot> slotsWith(const std::vector<SlotSpec>& specs, int count = 8) {
    std::vector<OrvaneKit::OrvaneModSlot> slots(static_cast<std::size_t>(count));
    for (const auto& spec : specs) {
        auto& slot = slots.at(static_cast<std::size_t>(spec.index));
        slot.type = spec.kind;
        float depth = 0.5f; // 0.5, 0.625, 0.75, 0.875: exact in binary
        for (auto target : spec.targets) {
            slot.routes.push_back({target, depth});
            depth += 0.125f;
        }
    }
    return slots;
}

} // namespace MirelumeTest
