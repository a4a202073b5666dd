/*
 * Turns a window of samples into a steady, smoothed trace. update() looks for a trigger point,
 * resamples from there into target, then moves points part of the way towards target. The follower
 * gets the peak of the displayed stretch, not of the whole window. With one sample or none the
 * target is zero, so the trace fades out over the next ticks instead of vanishing.
 */
#include "signalbench/model/QvScopeSmoother.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

} // namespace

void QvScopeSmoother::reset() {
    points.fill(0.0f);
    target.fill(0.0f);
    follower.value = follower.floor;
    isQuiet = true;
}

void QvScopeSmoother::update(std::span<const float> window, int count, double dt) {
    const long c = std::min(static_cast<long>(window.size()), static_cast<long>(count));
    float w = 0.0f;
    if (c <= 1) {
        target.fill(0.0f);
    } else {
        float peak = 0.0f;
        for (long i = 0; i < c; ++i) {
            const float a = std::fabs(window[static_cast<std::size_t>(i)]);
            if (std::isfinite(a) && a > peak) peak = a;
        }
        const long span = std::min<long>(c, kSpan);
        // The number of samples older than the trace; a window of 512 or fewer has none and skips
        // the trigger search.
        const long room = c - span;
        // Trigger: the last rising zero crossing after a dip below -2 % of the peak, searched in the
        // samples the trace does not show; without one the trace shows the newest samples.
        double start = static_cast<double>(room);
        if (room > 0) {
            bool armed = false;
            // Crossings count only after a dip this deep, so small noise around zero does not
            // trigger. A silent window has a peak of 0 and never arms.
            const float arm = -0.02f * peak;
            for (long j = 0; j <= room; ++j) {
                const float x = window[static_cast<std::size_t>(j)];
                if (!std::isfinite(x)) {
                    // A crossing next to a non-finite sample could not be interpolated, so the
                    // search starts afresh.
                    armed = false;
                } else if (x < arm) {
                    armed = true;
                } else if (x >= 0.0f) {
                    if (armed) {
                        // Arming needs an earlier sample, so j is at least 1 here, and the one
                        // before is negative and finite. With -0.3 at 9 and 0.1 at 10, start is 9
                        // + 0.3 / 0.4 = 9.75.
                        const float before = window[static_cast<std::size_t>(j - 1)];
                        start = static_cast<double>(j - 1) - before / static_cast<double>(x - before);
                    }
                    armed = false;
                }
            }
        }
        // The first and last points fall on the ends of the span: 512 samples give a step of 511 /
        // 191, about 2.68.
        const double stride = static_cast<double>(span - 1) / (kPoints - 1);
        for (int j = 0; j < kPoints; ++j) {
            const double h = start + j * stride;
            // Stopping at c - 2 keeps l + 1 inside the window; a position of exactly c - 1 then
            // takes all of b.
            const long l = std::clamp(static_cast<long>(h), 0L, c - 2);
            const float a = finiteOrZero(window[static_cast<std::size_t>(l)]);
            const float b = finiteOrZero(window[static_cast<std::size_t>(l + 1)]);
            target[static_cast<std::size_t>(j)] =
                static_cast<float>(a + (b - a) * (h - static_cast<double>(l)));
        }
        const long from = std::max(static_cast<long>(start), 0L);
        const long to = std::min(span + static_cast<long>(start), c - 1);
        for (long i = from; i <= to; ++i) {
            const float a = std::fabs(window[static_cast<std::size_t>(i)]);
            if (std::isfinite(a) && a > w) w = a;
        }
    }
    const float share = static_cast<float>(smoothingShare(dt, kTau));
    float largest = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
        float& p = points[static_cast<std::size_t>(i)];
        p += (target[static_cast<std::size_t>(i)] - p) * share;
        largest = std::max(largest, std::fabs(p));
    }
    // Judged on the smoothed points, so the trace turns quiet only after it has faded.
    isQuiet = largest < kQuiet;
    follower.update(w, dt);
}

} // namespace MirelumeApp
