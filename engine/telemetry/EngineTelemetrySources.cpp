/*
 * Fills visualiser frames from grain snapshots, from loop taps, or from a merge of two other
 * sources. The frames carry pointers into arrays owned by the source objects, so a source must
 * outlive the use of its frame, and its next fill overwrites what the frame shows. For the loop
 * and fallback sources fill must run before synthesizeGrains, which works from what fill stored.
 */
#include "EngineTelemetrySources.h"

#include <algorithm>
#include <cmath>

namespace qvviz {

namespace {
float headPan(std::int32_t head) noexcept {
    return kQvHeadPan[static_cast<std::size_t>(std::clamp(head, 0, 2))];
}
} // namespace

std::int32_t roundedHead(float head) noexcept {
    // NaN is the one value unequal to itself. It must be caught here, because converting it to an
    // integer is undefined.
    if (!(head == head)) return 0;
    const float r = std::round(head);
    if (r <= -2147483648.0f) return INT32_MIN;
    // INT32_MAX has no exact float, so the test uses 2^31, the first value that no longer fits.
    if (r >= 2147483648.0f) return INT32_MAX;
    return static_cast<std::int32_t>(r);
}

void GranularTelemetrySource::fill(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext&) noexcept {
    // The pointers and zero counts are set before the engine check, so without an engine the frame
    // holds empty lists, not stale ones.
    frame.grains = grains_.data();
    frame.grainCount = 0;
    frame.heads = heads_.data();
    frame.headCount = 0;
    if (!engine) return;
    const int n = std::clamp(orve_copy_grain_snapshot(engine, staging_.data(), kMaxGrains), 0, kMaxGrains);
    for (int i = 0; i < n; ++i) {
        const OrvaneGrainSnapshotC& s = staging_[static_cast<std::size_t>(i)];
        grains_[static_cast<std::size_t>(i)] = {s.position,          s.phase,      s.amplitude, s.pan, s.size,
                                                roundedHead(s.head), s.pitch_ratio};
    }
    frame.grainCount = static_cast<std::uint64_t>(n);
    // All three heads are reported even when idle; the active flag tells them apart.
    for (int i = 0; i < 3; ++i) {
        heads_[static_cast<std::size_t>(i)] = {
            i, orve_get_cloud_head_active(engine, i), orve_get_cloud_head_position(engine, i),
            orve_get_cloud_head_velocity(engine, i), kQvHeadPan[static_cast<std::size_t>(i)]};
    }
    frame.headCount = 3;
}

void LoopTelemetrySource::fill(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext&) noexcept {
    // Cleared first so that synthesizeGrains cannot replay old taps once the engine is gone.
    tapCount_ = 0;
    if (engine) tapCount_ = std::clamp(orve_copy_loop_telemetry(engine, taps_.data(), 3), 0, 3);
    for (std::int32_t i = 0; i < tapCount_; ++i) {
        const OrvaneLoopTapC& tap = taps_[static_cast<std::size_t>(i)];
        // The pan follows the tap's own head number, not its slot, and headPan clamps it: head 7
        // uses the pan of head 2.
        heads_[static_cast<std::size_t>(i)] = {tap.head, true, tap.position, tap.velocity, headPan(tap.head)};
    }
    frame.heads = heads_.data();
    frame.headCount = static_cast<std::uint64_t>(tapCount_);
}

void LoopTelemetrySource::synthesizeGrains(rzviz::VizTelemetryFrame& frame,
                                           const rzviz::TelemetryContext&) noexcept {
    for (std::int32_t i = 0; i < tapCount_; ++i) {
        const OrvaneLoopTapC& tap = taps_[static_cast<std::size_t>(i)];
        grains_[static_cast<std::size_t>(i)] = {tap.position, 1.0f,     tap.amplitude, headPan(tap.head),
                                                0.0f,         tap.head, 1.0f};
    }
    frame.grains = grains_.data();
    frame.grainCount = static_cast<std::uint64_t>(tapCount_);
}

void FallbackTelemetrySource::fill(rzviz::VizTelemetryFrame& frame,
                                   const rzviz::TelemetryContext& context) noexcept {
    frameA_.reset();
    frameB_.reset();
    if (primary) {
        // Both calls are needed, since a source such as the loop one produces grains only in the
        // second.
        primary->fill(frameA_, context);
        primary->synthesizeGrains(frameA_, context);
    }
    if (secondary) {
        secondary->fill(frameB_, context);
        secondary->synthesizeGrains(frameB_, context);
    }
    frame = frameA_;
    frame.energy = std::max(frameA_.energy, frameB_.energy);
    // Secondary features only fill a gap: a group the primary already reports is kept whole, and a
    // borrowed group has its flag set so readers know it is present.
    if (!(frame.available & rzviz::kSpectralFeatures) && (frameB_.available & rzviz::kSpectralFeatures)) {
        frame.copySpectralFeaturesFrom(frameB_);
        frame.available |= rzviz::kSpectralFeatures;
    }
    if (!(frame.available & rzviz::kMaterialFeatures) && (frameB_.available & rzviz::kMaterialFeatures)) {
        frame.copyMaterialFeaturesFrom(frameB_);
        frame.available |= rzviz::kMaterialFeatures;
    }
}

void FallbackTelemetrySource::synthesizeGrains(rzviz::VizTelemetryFrame& frame,
                                               const rzviz::TelemetryContext&) noexcept {
    // Grains come from one source as a whole, the secondary only when the primary has none, while
    // heads stay with the primary.
    const rzviz::VizTelemetryFrame& grainsFrom = frameA_.grainCount != 0 ? frameA_ : frameB_;
    frame.grains = grainsFrom.grains;
    frame.grainCount = grainsFrom.grainCount;
    frame.heads = frameA_.heads;
    frame.headCount = frameA_.headCount;
}

} // namespace qvviz
