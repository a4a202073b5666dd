/*
 * Turns continuous knob positions into discrete ladder steps and back, and keeps one shared size
 * value within 0 to 1. The division ladder is two-sided: the knob's centre is step 0 and the
 * distance from it picks a step in either direction. Its snapping, beats and labels all start from
 * indexDir, so they agree on the step; the ratio ladder does the same through index.
 */
#include "OrvaneKit/CloudHeadDivisionLadder.h"
#include "OrvaneKit/CloudHeadRatioLadder.h"
#include "OrvaneKit/CloudSharedSizeStore.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace OrvaneKit {

namespace {
// Steps on each side of the centre. Indices run from 0 to 9, so beats and names need ten entries.
constexpr int kSteps = 9;

std::string_view arrow(int direction) { return direction < 0 ? "\u25C0" : "\u25B6"; }
} // namespace

CloudHeadDivisionLadder::Position CloudHeadDivisionLadder::indexDir(float knob) {
    if (!std::isfinite(knob)) {
        return {};
    }
    const float x = (knob - 0.5f) * 2.0f;
    // Knob 0.25 gives x = -0.5 and 4.5 steps, which rounds away from zero to 5 with direction -1.
    // The min keeps a knob outside 0 to 1 from indexing past the tables.
    const float steps =
        std::min(std::round(std::fabs(x) * static_cast<float>(kSteps)), static_cast<float>(kSteps));
    return {static_cast<int>(steps), x < 0.0f ? -1 : 1};
}

float CloudHeadDivisionLadder::snap(float knob) {
    const Position p = indexDir(knob);
    return static_cast<float>(p.direction) * (static_cast<float>(p.index) / kSteps) * 0.5f + 0.5f;
}

float CloudHeadDivisionLadder::beatsSigned(float knob) {
    const Position p = indexDir(knob);
    return static_cast<float>(p.direction) * beats[static_cast<std::size_t>(p.index)];
}

std::string CloudHeadDivisionLadder::label(float knob) {
    const Position p = indexDir(knob);
    // Just below the centre the direction is already -1 while the index is still 0, so step 0 is
    // shown without an arrow.
    if (p.index == 0) {
        return std::string(names[0]);
    }
    return std::string(arrow(p.direction)) + std::string(names[static_cast<std::size_t>(p.index)]);
}

std::string CloudHeadDivisionLadder::speedLabel(float knob) {
    const Position p = indexDir(knob);
    if (p.index == 0) {
        return std::string(names[0]);
    }
    // Speed is measured against four beats: a step of 1 beat reads as times 4, a step of 8 beats
    // as /2.
    const float r = 4.0f / beats[static_cast<std::size_t>(p.index)];
    const std::string amount = r >= 1.0f ? "\u00D7" + std::to_string(static_cast<long>(std::round(r)))
                                         : "/" + std::to_string(static_cast<long>(std::round(1.0f / r)));
    return std::string(arrow(p.direction)) + amount;
}

float CloudHeadDivisionLadder::knob(float beatCount) {
    const float magnitude = std::fabs(beatCount);
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < beats.size(); ++i) {
        // The strict comparison lets the lower index win a tie. NaN wins no comparison and ends at
        // the centre, 0.5.
        if (std::fabs(beats[i] - magnitude) < std::fabs(beats[nearest] - magnitude)) {
            nearest = i;
        }
    }
    const float offset = 0.5f * static_cast<float>(nearest) / kSteps;
    return beatCount >= 0.0f ? 0.5f + offset : 0.5f - offset;
}

int CloudHeadRatioLadder::index(float knob) {
    if (!std::isfinite(knob)) {
        return 0;
    }
    // Knob 0.5 gives 1.5, which rounds to index 2; the clamp keeps values outside 0 to 1 within
    // the four steps.
    return static_cast<int>(std::clamp(std::round(3.0f * knob), 0.0f, 3.0f));
}

int CloudHeadRatioLadder::ratio(float knob) { return ratios[static_cast<std::size_t>(index(knob))]; }

float CloudHeadRatioLadder::snap(float knob) { return static_cast<float>(index(knob)) / 3.0f; }

float CloudHeadRatioLadder::knob(std::int64_t ratio) {
    const std::int64_t steps = std::clamp<std::int64_t>(ratio, 1, 4) - 1; // no overflow for any ratio
    return static_cast<float>(steps) / 3.0f;
}

namespace {
// NaN is tested first because clamp would hand it back unchanged; infinities end at 0 or 1.
float limitedSize(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }
} // namespace

CloudSharedSizeStore::CloudSharedSizeStore(float initial) : size{this, limitedSize(initial)} {}

void CloudSharedSizeStore::set(float value) {
    const float v = limitedSize(value);
    // Compared after limiting, so setting 1.5 while the size is already 1 does nothing.
    if (v != size.get()) {
        size.set(v);
    }
}

} // namespace OrvaneKit
