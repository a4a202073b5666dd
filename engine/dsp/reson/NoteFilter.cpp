/*
 * Process runs each note through a median window and two chained lags, the second smoothing the
 * output of the first, and a strike or a large change restarts them at the note. Init comes first,
 * as it sets the lag limits and fills the window and history with a starting pitch. Both lag
 * coefficients drift away from their post-jump values with each smoothed update.
 */
#include "reson/NoteFilter.h"

#include <algorithm>
#include <cmath>

namespace reson {

void NoteFilter::Init(float fastCoefficient, float slowCoefficient) noexcept {
    previousValues_.fill(kInitialNote);
    filteredNote_ = kInitialNote;
    stableNote_ = kInitialNote;
    history_.fill(kInitialNote);
    writeIndex_ = 0;
    fastCoefficient_ = fastCoefficient;
    slowCoefficient_ = slowCoefficient;
    coefficient_ = fastCoefficient;
    stableCoefficient_ = slowCoefficient;
}

void NoteFilter::Process(float note, bool strum) noexcept {
    // A NaN would stick in the filter forever (it never counts as a jump), so it is ignored.
    if (!std::isfinite(note)) note = filteredNote_;

    if (strum || std::fabs(note - filteredNote_) > kJumpThreshold) {
        filteredNote_ = note;
        stableNote_ = note;
        coefficient_ = fastCoefficient_;
        stableCoefficient_ = slowCoefficient_;
        previousValues_.fill(note);
        return;
    }

    std::rotate(previousValues_.begin(), previousValues_.begin() + 1, previousValues_.end());
    previousValues_[3] = note;
    std::array<float, 4> sorted = previousValues_;
    std::sort(sorted.begin(), sorted.end());
    const float median = 0.5f * (sorted[1] + sorted[2]);

    filteredNote_ += coefficient_ * (median - filteredNote_);
    stableNote_ += stableCoefficient_ * (filteredNote_ - stableNote_);
    coefficient_ += kRecoveryCoefficient * (slowCoefficient_ - coefficient_);
    stableCoefficient_ += kRecoveryCoefficient * (kSettledStableCoefficient - stableCoefficient_);

    history_[static_cast<std::size_t>(writeIndex_)] = stableNote_;
    // The index walks backwards, so the newest entry lies one above it; a jump returns before this
    // and leaves the history of the earlier note readable.
    writeIndex_ = (writeIndex_ + kHistoryLength - 1) % kHistoryLength;
}

} // namespace reson
