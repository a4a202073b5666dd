#pragma once
// The visualizer diagnostics' once-a-second summary of the frames the host encoded: how many, how
// many particles each, how loud, how many note onsets ("QVVIZFEED ..." on standard output).
#include "visualizers/VizFrameInput.h"

#include <optional>
#include <string>

namespace MirelumeApp {

struct QvVizFeedProbe {
    long long frames = 0;
    long long impulses = 0;
    long long onsets = 0;
    float ampSum = 0.0f;
    double windowStart = 0.0;

    // Counts the frame; once a second has passed since the window opened, the summary line (and
    // the counters start again from now).
    std::optional<std::string> note(const VizFrameInput& frame, double now);
};

} // namespace MirelumeApp
