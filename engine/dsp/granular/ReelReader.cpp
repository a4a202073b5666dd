/*
 * Copies four stereo taps from the loop, then crossfades the recently overwritten ones with the
 * samples they replaced, found in the ring by age.
 */
#include "granular/ReelReader.h"

#include <cmath>

#include "dspkit/Math.h"

namespace Daradazadod {

namespace {
using dspkit::kHalfPi;
} // namespace

void ReelReader::ReadTaps(const int64_t taps[4], float left[4], float right[4]) const noexcept {
    if (left_ == nullptr || loopLength_ == 0) {
        for (int j = 0; j < 4; ++j) left[j] = right[j] = 0.0f;
        return;
    }
    for (int j = 0; j < 4; ++j) {
        left[j] = left_[taps[j]];
        right[j] = right_[taps[j]];
    }
    const uint64_t span = shadow_.length;
    if (span == 0) return;
    const uint64_t centralAge = Age(static_cast<uint64_t>(taps[1]));
    if (centralAge >= span) return;

    // The central tap sets one weight pair for the blended taps: with span 1000, age 500 gives
    // about 0.707 each and age 0 purely old material.
    const float x = static_cast<float>(centralAge) / static_cast<float>(span);
    const float newWeight = std::sin(x * kHalfPi);
    const float oldWeight = std::cos(x * kHalfPi);
    for (int j = 0; j < 4; ++j) {
        const uint64_t age = Age(static_cast<uint64_t>(taps[j]));
        // A tap just ahead of the write index has an age near the loop length and keeps its
        // stored, still old, value.
        if (age >= span) continue;
        float oldLeft = left[j];
        float oldRight = right[j];
        // The index about to be written still holds the old material itself.
        if (age > 0) {
            const int64_t slot = shadow_.SlotForAge(age);
            // Soon after a restart the ring has not yet filled this far back.
            if (slot < 0) continue;
            oldLeft = shadowLeft_[slot];
            oldRight = shadowRight_[slot];
        }
        left[j] = newWeight * left[j] + oldWeight * oldLeft;
        right[j] = newWeight * right[j] + oldWeight * oldRight;
    }
}

} // namespace Daradazadod
