#pragma once
// The deterministic generator every seeded simulation draws from. Replays and exports redraw the
// same picture only if every draw is identical down to the bit, so the draw forms are written out
// here instead of using the standard library's distributions (whose results vary by library).
#include <cstdint>

namespace OrvaneKit {

struct SeededGenerator {
    std::uint64_t state = 0;

    explicit SeededGenerator(std::uint64_t seed) : state(seed) {}

    // SplitMix64. Copying the generator forks the sequence.
    std::uint64_t next();

    // Uniform integer in [0, n), n >= 1 (n = 0 is treated as 1), by the nearly divisionless method.
    std::uint64_t below(std::uint64_t n);
    std::uint32_t below32(std::uint32_t n);

    // Uniform float in [a, b], b included: 2^24 + 1 equally likely steps.
    float uniform(float a, float b);

    // Float in [0, 1) from the top 24 bits of one draw.
    float unit();

    bool operator==(const SeededGenerator&) const = default;
};

} // namespace OrvaneKit
