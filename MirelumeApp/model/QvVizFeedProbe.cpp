/*
 * Adds up the frames passed in and, when a call comes at least one second after the window opened,
 * returns the totals as one line and opens a new window at that call's time.
 */
#include "model/QvVizFeedProbe.h"

#include <algorithm>
#include <cstdio>

namespace MirelumeApp {

std::optional<std::string> QvVizFeedProbe::note(const VizFrameInput& frame, double now) {
    frames += 1;
    impulses += static_cast<long long>(frame.impulses.size());
    onsets += static_cast<long long>(frame.noteOnsets.size());
    for (const auto& impulse : frame.impulses) ampSum += impulse.amplitude;
    if (now - windowStart < 1.0) return std::nullopt;
    const double perFrame = static_cast<double>(impulses) / static_cast<double>(std::max(frames, 1LL));
    // Without impulses the mean is 0 instead of a division by zero.
    const double meanAmp = impulses > 0 ? static_cast<double>(ampSum) / static_cast<double>(impulses) : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "QVVIZFEED fps=%lld impulses/frame=%.1f meanAmp=%.2f onsets=%lld",
                  frames, perFrame, meanAmp, onsets);
    frames = impulses = onsets = 0;
    ampSum = 0.0f;
    windowStart = now;
    return std::string(text);
}

} // namespace MirelumeApp
