#pragma once
// The kit's model of the auto-player: a generator of scale-degree notes in arpeggio, Turing
// shift-register and drift modes, deterministic given its random source. The editor keeps one to
// show the register and drift position; the sound comes from the engine's own auto-player.
#include "OrvaneKit/AutoConfig.h"
#include "OrvaneKit/AutoRNG.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace OrvaneKit {

struct AutoNote {
    std::int64_t degree = 0; // index into the current note table, 0 = lowest
    std::int64_t velocity = 0;

    bool operator==(const AutoNote&) const = default;
};

struct AutoPlayer {
    struct Slot {
        bool rest = false;
        std::uint8_t raw = 0;
        std::int64_t velocity = 0;

        bool operator==(const Slot&) const = default;
    };

    static constexpr std::size_t registerLength = 16;

    AutoConfig config;
    std::vector<Slot> registerSlots; // the Turing register
    std::int64_t head = 0;
    std::int64_t arpIndex = 0;
    std::vector<std::int64_t> shuffleOrder;
    bool arpAscending = true;
    std::int64_t driftDegree = 0;

    AutoPlayer() = default;
    explicit AutoPlayer(AutoConfig c) : config(c) {}

    // Sixteen fresh slots, the head back at 0 and the drift in the middle of the degrees.
    void reseed(std::int64_t degreeCount, AutoRandomSource& using_);
    // One step: a note, or nothing for a rest.
    std::optional<AutoNote> tick(std::int64_t degreeCount, AutoRandomSource& using_);
    // Root, third and fifth (as scale steps) of each octave up to the degree count, then the top
    // root when it fits; [0] when nothing fits.
    std::vector<std::int64_t> arpDegrees(std::int64_t degreeCount, std::int64_t perOctave) const;

    bool operator==(const AutoPlayer&) const = default;

private:
    std::int64_t jitteredVelocity(AutoRandomSource& random) const;
    Slot randomSlot(AutoRandomSource& random) const;
    std::optional<AutoNote> turingStep(std::int64_t n, AutoRandomSource& random);
    AutoNote arpStep(std::int64_t n, ArpPattern pattern, AutoRandomSource& random);
    AutoNote driftStep(std::int64_t n, AutoRandomSource& random);
};

} // namespace OrvaneKit
