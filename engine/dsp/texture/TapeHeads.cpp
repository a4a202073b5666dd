/*
 * Computes beat offsets and output gain from the set of enabled heads, and shifts a pitch onto a
 * ladder of values, without keeping any state between calls.
 */
#include "texture/TapeHeads.h"

namespace Orvane {

HeadLayout LayoutHeads(const std::array<bool, kTapeHeads>& enabled) noexcept {
    HeadLayout layout;
    for (bool on : enabled) layout.enabledCount += on ? 1 : 0;
    if (layout.enabledCount >= 2) {
        int32_t rank = 0;
        for (int32_t h = 0; h < kTapeHeads; ++h) {
            if (!enabled[static_cast<std::size_t>(h)]) continue;
            // With heads 0 and 2 enabled the offsets are 0 and 0.5; the disabled head 1 keeps 0
            // and takes no rank.
            layout.beatOffset[static_cast<std::size_t>(h)] =
                static_cast<float>(rank++) / static_cast<float>(layout.enabledCount);
        }
    }
    // Counting at least one head avoids a division by zero when none is enabled.
    layout.normalization =
        1.0f / std::sqrt(static_cast<float>(layout.enabledCount > 1 ? layout.enabledCount : 1));
    return layout;
}

float SnapToLadder(float pitch, const float* ladder, int32_t count) noexcept {
    if (ladder == nullptr || count <= 0 || !std::isfinite(pitch)) return pitch;
    // Truncating pitch +- (the float just below 0.5) rounds halves away from zero, while 0.49999997
    // itself stays at 0 (adding 0.5 would carry it to 1).
    const float r = std::trunc(pitch + (pitch >= 0.0f ? 0.49999997f : -0.49999997f));
    bool found = false;
    float nearest = 0.0f;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float entry = ladder[i];
        if (!std::isfinite(entry)) continue;
        const float distance = std::fabs(entry - r);
        if (!found || distance < bestDistance) {
            found = true;
            nearest = entry;
            bestDistance = distance;
        }
    }
    // The kept fraction is signed: -2.6 rounds to -3 and leaves 0.4, so on {-5, 0} the result is
    // -4.6.
    return found ? pitch - r + nearest : pitch;
}

} // namespace Orvane
