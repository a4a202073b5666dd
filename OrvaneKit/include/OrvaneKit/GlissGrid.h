#pragma once
// The gliss strip's mapping from a position (0 at the left end, 1 at the right) to a degree, a
// ridge, a pitch and a velocity. A pure value; degenerate spans (zero or negative octaves, which
// stored settings can hold) give an empty grid that still answers.
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/RidgeDensity.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace OrvaneKit {

struct GlissGrid {
    std::int64_t baseNote = 48;
    GlissScale scale = GlissScale::dorian;
    std::int64_t spanOctaves = 2;
    RidgeDensity density = RidgeDensity::medium;
    std::optional<std::vector<float>> noteOverride;           // fractional note of every degree
    std::optional<std::vector<std::int64_t>> customIntervals; // instead of the scale's

    GlissGrid() = default;
    // Lists of fewer than two entries are dropped.
    GlissGrid(std::int64_t baseNote, GlissScale scale, std::int64_t spanOctaves, RidgeDensity density,
              std::optional<std::vector<float>> noteOverride = std::nullopt,
              std::optional<std::vector<std::int64_t>> customIntervals = std::nullopt);

    std::int64_t degreeCount() const;
    float degreeMidiF(std::int64_t degree) const;
    std::int64_t degreeMidi(std::int64_t degree) const;
    std::int64_t degreeAt(double x) const;
    float continuousMidi(double x) const;
    std::int64_t ridgeCount() const;
    std::int64_t ridgeIndex(double x) const;
    std::int64_t pitchForRidge(std::int64_t ridge) const;
    float pitchForRidgeF(std::int64_t ridge) const;
    bool isRootRidge(std::int64_t ridge) const;
    bool isRootDegree(std::int64_t degree) const;
    float thereminMidi(double y, bool quantized) const;
    // 35 plus 6.5 per unit of speed, 30..124; NaN gives 35, an infinite speed 124.
    static std::int64_t velocity(double forSpeed);

    bool operator==(const GlissGrid&) const = default;

private:
    const std::vector<std::int64_t>& gridIntervals() const;
    std::int64_t span() const;
    std::int64_t steps() const;
};

} // namespace OrvaneKit
