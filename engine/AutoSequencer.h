#pragma once
// Auto-player sequencer (arpeggio, shift register, drift). Placeholder that never
// plays; the engine keeps its pending note-offs next to it.
#include <cstdint>

namespace Orvane {

class AutoSequencer {
public:
    bool Running() const noexcept { return false; }
};

} // namespace Orvane
