#include "TelemetryRouter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace rzviz {

namespace {
float fractionalPart(float x) noexcept {
    const float f = x - std::trunc(x);
    return f < 0.0f ? f + 1.0f : f;
}
} // namespace

VizGrainT restingGrain(std::uint32_t serial, float amplitude) noexcept {
    const float f = static_cast<float>(serial % 100000u) * 0.03187f;
    VizGrainT g;
    g.position = fractionalPart(7.3f * f);
    g.phase = fractionalPart(13.1f * f);
    g.amplitude = amplitude;
    g.pan = 2.0f * fractionalPart(3.7f * f) - 1.0f;
    g.size = 0.2f;
    g.head = static_cast<std::int32_t>(3.0f * fractionalPart(5.1f * f)) % 3;
    g.pitch_ratio = 1.0f;
    return g;
}

void TelemetryRouter::beginBuild() noexcept {
    frame.reset();
    grainList.clear();
}

void TelemetryRouter::appendRestingBed(const TelemetryContext& context) noexcept {
    if (!restingBed) return;
    // An infinite or NaN dt would otherwise never be paid off (or poison the accumulator for good).
    const float dt = context.dt;
    if (!(dt >= 0.0f && dt <= 3.4e38f)) return;
    const float rate = std::min(restingEnergyRate * frame.energy + restingBaseRate, restingMaxRate);
    restingAccumulator = std::min(restingAccumulator + rate * dt, kMaxRestingGrainsPerBuild);
    if (!(restingAccumulator >= 1.0f)) return;

    const std::size_t owed = static_cast<std::size_t>(restingAccumulator);
    const std::size_t sourceCount = static_cast<std::size_t>(frame.grainCount);
    try {
        // Grows to the largest size needed once; later builds reuse the storage.
        if (grainList.capacity() < sourceCount + owed) grainList.reserve(sourceCount + owed);
    } catch (...) {
        return; // out of memory: the source's grains stay, the resting grains stay owed
    }
    grainList.assign(frame.grains, frame.grains + sourceCount);
    while (restingAccumulator >= 1.0f) {
        restingAccumulator -= 1.0f;
        restingSerial += 1u;
        grainList.push_back(restingGrain(restingSerial, restingAmplitude));
    }
    frame.grains = grainList.data();
    frame.grainCount = grainList.size();
}

} // namespace rzviz
