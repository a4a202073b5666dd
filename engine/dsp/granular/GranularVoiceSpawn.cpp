#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "granular/GranularVoice.h"

namespace Daradazadod {

namespace {
constexpr float kQuarterPi = 0.78539819f;
constexpr float kMinRate = 0.125f;
constexpr float kMaxRate = 8.0f;
} // namespace

int GranularVoice::FindSlot(int maxGrains) const noexcept {
    for (int slot = 0; slot < maxGrains; ++slot)
        if (!grains_[static_cast<std::size_t>(slot)].active) return slot;
    // All busy: take over the grain furthest through its life, but never one that has just begun.
    int best = -1;
    float bestPhase = 0.0f;
    for (int slot = 0; slot < maxGrains; ++slot) {
        const float phase = grains_[static_cast<std::size_t>(slot)].phase;
        if (phase > bestPhase) {
            bestPhase = phase;
            best = slot;
        }
    }
    return best;
}

// Deterministic share of octave-down grains: an accumulator adds the probability at each grain
// and every time it passes 1 that grain drops an octave (0.25 -> every fourth grain).
float GranularVoice::OctaveVariationFactor() noexcept {
    const uint32_t resets = octaveResets_.load(std::memory_order_relaxed);
    if (resets != octaveResetsSeen_) {
        octaveResetsSeen_ = resets;
        octaveAccumulator_ = 0.0f;
    }
    const float probability = octaveProbability_;
    bool apply = false;
    if (probability <= 0.0001f) {
        octaveAccumulator_ = 0.0f;
    } else if (probability >= 0.9999f) {
        octaveAccumulator_ = 0.0f;
        apply = true;
    } else {
        octaveAccumulator_ += probability;
        if (octaveAccumulator_ >= 1.0f) {
            octaveAccumulator_ -= 1.0f;
            apply = true;
        }
    }
    if (!apply) return 1.0f;
    return std::exp2(SelectPitchVariationOffset(pitchVariations_, random_.Next()) / 12.0f);
}

void GranularVoice::SpawnGrain(const BlockSettings& block) noexcept {
    const int slot = FindSlot(block.maxGrains);
    if (slot < 0) return;

    // Where to start: the set position (wrapped into [0, 1) unless frozen), jittered, and wrapped
    // into the loop so that a start before the beginning lands near the end.
    float position = position_;
    if (!freeze_) {
        position -= std::floor(position);
        if (position >= 1.0f) position = 0.0f;
    }
    const float length = block.loopLength;
    float start = position * length;
    const float jitter = jitterSeconds_;
    if (jitter > 0.0f) start += random_.NextBipolar() * jitter * block.reelRate;
    if (length >= 2.0f) {
        start = std::fmod(start, length);
        if (start < 0.0f) start += length;
    } else {
        start = 0.0f;
    }
    densityHz_ = dspkit::Clamp(block.overlap / block.grainSeconds, 0.1f, 512.0f);

    Grain& grain = grains_[static_cast<std::size_t>(slot)];
    grain = Grain{};
    grain.active = true;
    grain.position = start;
    grain.phase = 0.0f;
    grain.lengthSamples = block.sampleRate * block.grainSeconds;
    grain.phaseIncrement = 1.0f / grain.lengthSamples;
    grain.lowerBound = 0.0f;
    grain.upperBound = length;
    grain.edgeGain = 1.0f;
    grain.amplitude = 1.0f;
    grain.head = 0;

    float rate = currentPitchRatio_ * (block.reelRate / block.sampleRate);
    rate *= OctaveVariationFactor();
    const float reverseDraw = random_.Next(); // drawn for every grain, reversed or not
    rate = dspkit::Clamp(rate, kMinRate, kMaxRate);
    if (reverseDraw < std::min(reverseProbability_.load(), 1.0f)) rate = -rate;
    grain.rate = rate;

    const float spread = spread_;
    grain.pan = spread > 0.0f ? dspkit::Clamp(random_.NextBipolar() * spread, -1.0f, 1.0f) : 0.0f;
    const float theta = (grain.pan + 1.0f) * kQuarterPi;
    grain.gainLeft = std::cos(theta);
    grain.gainRight = std::sin(theta);
}

} // namespace Daradazadod
