/*
 * Builds lists of semitone steps, snaps a pitch to the nearest one, and names the chosen step for
 * display. The ladder comes either from the scale, repeated over octaves, or from the tuning
 * handed in by the caller. The label function runs its value through the same snap, so a label and
 * the snapped pitch agree. An empty ladder means no snapping throughout.
 */
#include "OrvaneKit/ParticlesClockTuning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OrvaneKit::ParticlesClockTuning {

std::vector<float> scaleLadder(GlissScale scale, int span) {
    const auto& steps = intervals(scale);
    if (steps.empty() || span < 1) return {};
    std::vector<std::int64_t> values;
    for (int k = -span; k <= span - 1; ++k) {
        for (std::int64_t v : steps) values.push_back(12 * static_cast<std::int64_t>(k) + v);
    }
    // The loop stops one octave short, so the top root is added here. With steps {0, 7} and span 1
    // the ladder is -12, -5, 0, 7, 12.
    values.push_back(12 * static_cast<std::int64_t>(span));
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return {values.begin(), values.end()};
}

std::vector<float> ladder(ParticlesClock clock, bool tuningIsActive, const std::vector<float>& tuningLadder,
                          GlissScale scale) {
    // Only the sync clock without an active tuning uses the scale; otherwise the caller's ladder
    // is returned as it is, even when empty.
    if (clock == ParticlesClock::sync && !tuningIsActive) return scaleLadder(scale, spanOctaves);
    return tuningLadder;
}

float snap(float semitones, const std::vector<float>& steps) {
    if (steps.empty() || !std::isfinite(semitones)) return semitones;
    const float r = std::round(semitones);
    float best = steps.front();
    for (float s : steps) {
        // The strict comparison keeps the earlier step on a tie, which is the lower one in an
        // ascending ladder.
        if (std::fabs(s - r) < std::fabs(best - r)) best = s;
    }
    // Only the whole part is moved and the fine detune survives: 6.3 on {0, 7, 12} rounds to 6,
    // picks 7 and gives 7.3.
    return semitones - r + best;
}

std::string degreeLabel(std::int64_t semitones, const std::vector<float>& steps,
                        std::int64_t degreesPerPeriod) {
    if (steps.empty()) {
        if (semitones == 0) return "0";
        return semitones > 0 ? "+" + std::to_string(semitones) : std::to_string(semitones);
    }
    // The input is whole, so no fraction is left and the result equals a ladder entry exactly; the
    // std::find below relies on that.
    const float v = snap(static_cast<float>(semitones), steps);
    const std::int64_t period = std::max<std::int64_t>(degreesPerPeriod, 1);
    if (period == 12) {
        // Held in range so that a far-off value still names a degree instead of overflowing.
        const auto i =
            static_cast<std::int64_t>(std::clamp(std::round(static_cast<double>(v)), -1.0e15, 1.0e15));
        // The second modulo folds negative remainders up: -5 gives -5, then 7.
        const std::int64_t m = ((i % 12) + 12) % 12;
        if (m != 0) return std::string(intervalNames12[static_cast<std::size_t>(m)]);
        return i == 0 ? "R" : "8ve";
    }
    const auto at = std::find(steps.begin(), steps.end(), v);
    if (at == steps.end()) return "d?";
    std::size_t root = 0;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (std::fabs(steps[i]) < std::fabs(steps[root])) root = i;
    }
    // Degrees count from the entry nearest zero. On {-12, -5, 0, 7, 12} with period 2, -5 lies one
    // below the root and becomes d1.
    const auto diff = static_cast<std::int64_t>(at - steps.begin()) - static_cast<std::int64_t>(root);
    return "d" + std::to_string(((diff % period) + period) % period);
}

} // namespace OrvaneKit::ParticlesClockTuning
