/*
 * Produces a repeatable random sequence with SplitMix64: the same starting state and the same
 * calls give the same values. All draws advance the one shared state, so adding or reordering a
 * call changes what follows. The bounded draws may use up more than one step.
 */
#include "OrvaneKit/Simulations/SeededGenerator.h"

namespace OrvaneKit {

std::uint64_t SeededGenerator::next() {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Takes the high half of a 128-bit product instead of a remainder; n = 0 counts as 1 and gives 0.
std::uint64_t SeededGenerator::below(std::uint64_t n) {
    if (n == 0) {
        n = 1;
    }
    unsigned __int128 m = static_cast<unsigned __int128>(next()) * n;
    auto low = static_cast<std::uint64_t>(m);
    if (low < n) {
        const std::uint64_t t = (0 - n) % n; // (2^64 - n) mod n
        while (low < t) {
            m = static_cast<unsigned __int128>(next()) * n;
            low = static_cast<std::uint64_t>(m);
        }
    }
    return static_cast<std::uint64_t>(m >> 64);
}

std::uint32_t SeededGenerator::below32(std::uint32_t n) {
    if (n == 0) {
        n = 1;
    }
    std::uint64_t m = static_cast<std::uint64_t>(static_cast<std::uint32_t>(next())) * n;
    auto low = static_cast<std::uint32_t>(m);
    if (low < n) {
        // Rejecting low parts under t removes the bias: for n = 3, 2^32 mod 3 is 1, so only a low
        // part of 0 is redrawn.
        const std::uint32_t t = (0u - n) % n; // (2^32 - n) mod n
        while (low < t) {
            m = static_cast<std::uint64_t>(static_cast<std::uint32_t>(next())) * n;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

float SeededGenerator::uniform(float a, float b) {
    constexpr std::uint32_t kSteps = (1u << 24) + 1u;
    const std::uint32_t k = below32(kSteps);
    // The extra top step makes the range closed, and returning b directly avoids rounding in span
    // + a.
    if (k == (1u << 24)) {
        return b;
    }
    const float unitValue = static_cast<float>(k) * 0x1p-24f;
    const float span = b - a;
    const float scaled = span * unitValue;
    return scaled + a;
}

// The top 24 bits fit a float exactly, so the result is at least 0 and below 1.
float SeededGenerator::unit() { return static_cast<float>(next() >> 40) * 0x1p-24f; }

} // namespace OrvaneKit
