/*
 * Turns source frames with uneven times into runs of equal output slots at a fixed frame rate. A
 * frame is held back until the next one arrives, because only then is it known how many slots it
 * fills; the finishing call releases the last one. Slots are handed out in increasing order
 * without overlap.
 */
#include "OrvaneKit/export/ExportFrameTimeline.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {

// A NaN rate fails the comparison and so gets the default as well.
double positiveRateOr30(double rate) {
    return rate > 0.0 ? rate : ExportFrameTimeline::defaultOutputFrameRate;
}

// A slot from time × rate: nearest integer, halves away from zero, at least 0; nothing when the
// product is not finite. Far beyond any take, so the slot arithmetic never overflows.
std::optional<std::int64_t> slotOf(double product) {
    if (!std::isfinite(product)) return std::nullopt;
    constexpr double largest = 4.0e18;
    return static_cast<std::int64_t>(std::clamp(std::round(product), 0.0, largest));
}

} // namespace

ExportFrameTimeline::ExportFrameTimeline(double outputFrameRate, bool usesCapturedStamps,
                                         double fallbackFrameRate)
    : outputFrameRate_(positiveRateOr30(outputFrameRate)), usesCapturedStamps_(usesCapturedStamps),
      fallbackFrameRate_(positiveRateOr30(fallbackFrameRate)) {}

std::optional<ExportFrameTimeline::Emission> ExportFrameTimeline::advance(double stamp) {
    // The frame's index over the fallback rate stands in for a stamp that is unused or not finite.
    if (!usesCapturedStamps_ || !std::isfinite(stamp))
        stamp = static_cast<double>(sourceIndex_) / fallbackFrameRate_;
    if (!baseStamp_) baseStamp_ = stamp;
    // Take times never decrease and never go below 0 (fmax also absorbs a NaN difference).
    lastSourceTime_ = std::fmax(lastSourceTime_, stamp - *baseStamp_);
    const double time = lastSourceTime_;
    ++sourceIndex_;

    if (!pendingTime_) {
        pendingTime_ = time;
        return std::nullopt;
    }
    const double previous = *pendingTime_;
    pendingTime_ = time;
    const auto rounded = slotOf(previous * outputFrameRate_);
    // Starting no earlier than the next free slot prevents a slot from being written twice.
    const std::int64_t first = rounded ? std::max(*rounded, nextSlot_) : nextSlot_;
    const auto end = slotOf(time * outputFrameRate_);
    // A frame that reaches no new slot is dropped. At 30 fps, times 0, 0.01 and 0.02 round to
    // slots 0, 0 and 1, so the frame at 0 is skipped and the one at 0.01 fills slot 0.
    if (!end || first >= *end) return std::nullopt;
    return emit(previous, first, *end - first);
}

std::optional<ExportFrameTimeline::Emission> ExportFrameTimeline::finish() {
    if (!pendingTime_) return std::nullopt;
    const double time = *pendingTime_;
    pendingTime_.reset();
    const auto rounded = slotOf(time * outputFrameRate_);
    // The last frame has no successor to measure against, so it gets exactly one slot.
    return emit(time, rounded ? std::max(*rounded, nextSlot_) : nextSlot_, 1);
}

ExportFrameTimeline::Emission ExportFrameTimeline::emit(double sceneTime, std::int64_t firstSlot,
                                                        std::int64_t slotCount) {
    // The step is the scene time since the last emitted frame, held within 1/120 to 1/15 s; the
    // first frame, or one without progress, uses one output frame.
    double delta = 1.0 / outputFrameRate_;
    if (lastEmittedTime_) {
        const double difference = sceneTime - *lastEmittedTime_;
        if (difference > 0.0 && std::isfinite(difference))
            delta = std::clamp(difference, 1.0 / 120.0, 1.0 / 15.0);
    }
    lastEmittedTime_ = sceneTime;
    nextSlot_ = firstSlot + slotCount;
    return {firstSlot, slotCount, sceneTime, delta};
}

} // namespace OrvaneKit
