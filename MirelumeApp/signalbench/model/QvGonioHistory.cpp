/*
 * Samples the stereo signal into (side, mid) points and keeps them in a ring of frames. update()
 * adds up tick time, writes a frame once enough has gathered and passes that frame's peak to the
 * follower with the time since the last capture. After reset() the ring is empty, and an empty
 * ring captures on the next tick without waiting.
 */
#include "signalbench/model/QvGonioHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace MirelumeApp {

void QvGonioHistory::reset() {
    counts.fill(0);
    head = -1;
    filled = 0;
    due = 0.0;
    sinceScale = 0.0;
    follower.value = follower.floor;
}

bool QvGonioHistory::update(std::span<const float> left, std::span<const float> right, int count, int points,
                            double dt) {
    const double step = sanitisedDt(dt);
    due += step;
    sinceScale += step;
    if (due < kCaptureEvery && filled != 0) return false;

    const long h =
        std::min({static_cast<long>(left.size()), static_cast<long>(right.size()), static_cast<long>(count)});
    const long k =
        h < 1 ? 0 : std::max(1L, std::min({static_cast<long>(points), h, static_cast<long>(kMaxPoints)}));
    head = (head + 1) % kFrames;
    filled = std::min(filled + 1, kFrames);
    counts[static_cast<std::size_t>(head)] = static_cast<int>(k);
    float largest = 0.0f;
    float* frame = store.data() + static_cast<std::ptrdiff_t>(head) * 2 * kMaxPoints;
    for (long i = 0; i < k; ++i) {
        // Spreads k points evenly over h samples: h = 1000 and k = 256 read samples 0, 3, 7 and so
        // on up to 996, so the index stays below h.
        const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(h) * i / k);
        const float a = left[at];
        const float b = right[at];
        float side = 0.0f, mid = 0.0f;
        if (std::isfinite(a) && std::isfinite(b)) {
            side = (a - b) * kFactor;
            mid = (a + b) * kFactor;
        }
        frame[2 * i] = side;
        frame[2 * i + 1] = mid;
        largest = std::max({largest, std::fabs(side), std::fabs(mid)});
    }
    follower.update(largest, sinceScale);
    sinceScale = 0.0;
    // Carries the overshoot over, but at most one interval: 0.10 s leaves 0.03, so a stall brings
    // one early capture rather than a burst.
    due = std::min(std::max(due - kCaptureEvery, 0.0), kCaptureEvery);
    return true;
}

} // namespace MirelumeApp
