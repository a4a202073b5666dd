#pragma once
// The particle cloud's clock: free, or synced to the tempo (the patch's `particlesClock`).
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <cstdint>

namespace OrvaneKit {

enum class ParticlesClock : int { free = 0, sync = 1 };

template <> struct EnumCases<ParticlesClock> {
    static constexpr std::array<ParticlesClock, 2> values{ParticlesClock::free, ParticlesClock::sync};
};

// A stored integer: only exactly 1 means synced; anything else a patch or preference holds is free.
constexpr ParticlesClock particlesClockFromStored(std::int64_t stored) {
    return stored == 1 ? ParticlesClock::sync : ParticlesClock::free;
}

} // namespace OrvaneKit
