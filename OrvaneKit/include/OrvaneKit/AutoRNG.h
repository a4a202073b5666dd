#pragma once
// The auto-player's random sources. Draws map a source's 64-bit outputs in one fixed way, so a
// seeded source replays the same notes everywhere.
#include <cstdint>
#include <vector>

namespace OrvaneKit {

class AutoRandomSource {
public:
    virtual ~AutoRandomSource() = default;
    virtual std::uint64_t next() = 0;

    // Uniform in [0, 1): the top 24 bits.
    float unitFloat() { return static_cast<float>(next() >> 40) * 0x1p-24f; }
    // Uniform in 0..255: the top 8 bits.
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }
    // Uniform in a..b (a <= b) by rejection, without bias.
    std::int64_t integer(std::int64_t a, std::int64_t b);
    // Fisher–Yates from the last index down.
    void shuffle(std::vector<std::int64_t>& values);

protected:
    AutoRandomSource() = default;
    AutoRandomSource(const AutoRandomSource&) = default;
    AutoRandomSource& operator=(const AutoRandomSource&) = default;
};

// SplitMix64: the seed is the starting state.
class AutoRNG final : public AutoRandomSource {
public:
    explicit AutoRNG(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() override;

    std::uint64_t state;
};

} // namespace OrvaneKit
