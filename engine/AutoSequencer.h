#pragma once
// Auto-player sequencer (arpeggio, shift register, drift). Placeholder that never
// plays; it already carries the engine tempo and the host beat clock other stages read.
#include "dspkit/Relaxed.h"

#include <atomic>
#include <cstdint>

namespace Orvane {

using dspkit::Relaxed;

class AutoSequencer {
public:
    bool Running() const noexcept { return false; }

    Relaxed<float> tempoBpm{120.0f};
    // Set when the host delivered a beat position for this block.
    std::atomic<bool> hostBeatFresh{false};
    Relaxed<double> hostBeatPosition{0.0};
};

} // namespace Orvane
