#pragma once
// The eight modulation slots. Placeholder for the slot store and run state.
#include <cstdint>

namespace Orvane {

class ModBank {
public:
    static constexpr int kSlots = 8;
    struct SlotState {
        int32_t shape = 0;
        float phase = 0.0f;
        int64_t lastCycle = -1;
        float heldRandom = 0.0f;
        float smoothedRandom = 0.0f;
    };

    // Every preparation restarts the slots so the first evaluated cycle draws anew.
    void ResetRunState() noexcept {
        for (auto& s : state) s = SlotState{};
        for (auto& p : slotPhase) p = 0.0;
    }

    SlotState state[kSlots];
    double slotPhase[kSlots] = {};
    double lastSeconds = 0.0;
    double lastBeats = 0.0;
};

} // namespace Orvane
